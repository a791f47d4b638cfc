#pragma once
// Report runs, the preview, fixed and custom reports, label sheets, the page range dialog.
