#pragma once
// Comma-separated files, export and import, the standard warnings and the file open check.
