// Windows built from layouts: widgets per control kind, the event queue and the accept loop.
//
// Every control's widget is a direct child of the window's client area (or of its toolbar strip),
// placed in window coordinates; "inside" a sheet tab, option group or panel is a logical relation
// (visibility, enabling, membership), not a widget parent. So the sheet's tab pages are empty and
// the controls of a tab lie over the sheet, shown only while their tab is selected.
//
// Input reaches the window procedure only through the queue: widget signals and the layer's
// input filter turn the user's actions into events; the program's own changes run "quiet" (the
// handlers see quiet_ > 0 and raise nothing).

#include "runtime/window.h"

#include "runtime/list_model.h"
#include "runtime/message.h"
#include "runtime/responder.h"
#include "runtime/text.h"
#include "runtime/widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <deque>
#include <map>

namespace rt {

namespace {

int gKeyCode = 0;
QString gProgramIcon;
QString gMissingPicture;
std::vector<Window*> gOpen;  // open windows, the innermost last

constexpr char kControlProperty[] = "reelControl";

bool isDataKind(Kind k) {
  switch (k) {
  case Kind::Entry:
  case Kind::Combo:
  case Kind::Text:
  case Kind::Spin:
  case Kind::List:
  case Kind::Check:
  case Kind::Option:
  case Kind::Radio: return true;
  default: return false;
  }
}

bool isWidgetKind(Kind k) {
  return k != Kind::Menu && k != Kind::Item && k != Kind::Separator && k != Kind::Tab;
}

QString objectNameOf(const Control& c) {
  if (!c.name.isEmpty()) return c.name;
  return c.number ? QStringLiteral("c%1").arg(c.number) : QString();
}

// Records hold line breaks as CR LF; text boxes show plain LF.
QString toEditorText(QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString fromEditorText(QString t) {
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

int mouseCode(Qt::MouseButton b, bool twice) {
  switch (b) {
  case Qt::LeftButton: return twice ? Key::MouseLeft2 : Key::MouseLeft;
  case Qt::RightButton: return twice ? Key::MouseRight2 : Key::MouseRight;
  case Qt::MiddleButton: return Key::MouseCenter;
  default: return Key::None;
  }
}

static_assert(Key::Insert == Qt::Key_Insert && Key::Delete == Qt::Key_Delete &&
              Key::PageUp == Qt::Key_PageUp && Key::PageDown == Qt::Key_PageDown &&
              Key::Enter == Qt::Key_Return && Key::Escape == Qt::Key_Escape);

}  // namespace

int keyCode() { return gKeyCode; }
void setKeyCode(int code) { gKeyCode = code; }
void setProgramIcon(const QString& file) { gProgramIcon = file; }
void setMissingPicture(const QString& file) { gMissingPicture = file; }

const char* eventName(Event e) {
  switch (e) {
  case Event::None: return "None";
  case Event::Accepted: return "Accepted";
  case Event::NewSelection: return "NewSelection";
  case Event::Selected: return "Selected";
  case Event::AlertKey: return "AlertKey";
  case Event::Rejected: return "Rejected";
  case Event::OpenWindow: return "OpenWindow";
  case Event::CloseWindow: return "CloseWindow";
  case Event::LoseFocus: return "LoseFocus";
  case Event::GainFocus: return "GainFocus";
  case Event::Timer: return "Timer";
  case Event::Resized: return "Resized";
  }
  return "?";
}

// --- the window's inner state ----------------------------------------------------------------------

struct ControlState {
  Control decl;
  // Guarded pointers: a widget destroyed with its container reads as null.
  QPointer<QWidget> widget;       // the control's widget (a tab: its empty page)
  QPointer<QAction> action;       // Item: the action; Menu: its menu action
  QPointer<QMenu> menu;           // Menu
  QPointer<QWidget> strip;        // Toolbar: the strip holding its controls
  QPointer<QToolBar> toolbar;     // Toolbar
  ListModel* model = nullptr;     // List, Combo
  QButtonGroup* group = nullptr;  // Option
  bool hidden = false;            // hidden by the program
  bool enabled = true;            // enabled by the program
  QString shown;                  // Entry, Combo, Text: the text last shown, to tell an edit
  int row = 0;                    // List: the selected row (1-based), kept across resets
  LoadedPicture picture;          // Image
};

class InputFilter;

class WindowImpl : public QObject {
public:
  explicit WindowImpl(Window& owner) : owner_(owner) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { enqueue(Event::Timer, 0); });
  }
  ~WindowImpl() override { teardown(); }

  // --- building --------------------------------------------------------------------------------
  void open();
  void teardown();
  ControlState* build(const Control& decl);
  void place(ControlState& c);
  QWidget* hostOf(const Control& decl) const;

  ControlState* find(int number) const {
    if (number == 0) return nullptr;
    const auto it = controls_.find(number);
    return it == controls_.end() ? nullptr : it->second.get();
  }
  template <class F>
  void forRange(int first, int last, F f) {
    if (last == 0 || last < first) last = first;
    for (auto it = controls_.lower_bound(first); it != controls_.end() && it->first <= last; ++it)
      f(*it->second);
  }

  // --- state -----------------------------------------------------------------------------------
  void displayControl(ControlState& c);
  enum class Taken { Same, Changed, Refused };
  Taken commit(ControlState& c);
  void finishEdit(ControlState& c);  // commit + Accepted/Rejected
  void commitFocused();
  void applyVisibility();
  void applyEnabled();
  bool shouldShow(const ControlState& c) const;
  bool effectiveEnabled(const ControlState& c) const;
  bool tabIsCurrent(const ControlState& tab) const;
  void loadImage(ControlState& c, const QString& file);
  void restoreRow(ControlState& c);
  void destroyControl(int number);

  // --- events ----------------------------------------------------------------------------------
  void enqueue(Event e, int control);
  bool input(QWidget* w, QEvent* e);
  // True when an enabled menu item of this window answers to the key sequence.
  bool menuShortcut(const QKeySequence& keys) const;
  int controlOf(QWidget* w) const;
  bool alerted(const std::vector<int>& alerts, int code) const;
  bool hasMenus() const {
    for (const auto& [n, c] : controls_)
      if (c->decl.kind == Kind::Menu || c->decl.kind == Kind::Item) return true;
    for (const auto& c : unnumbered_)
      if (c->decl.kind == Kind::Menu || c->decl.kind == Kind::Item) return true;
    return false;
  }
  void onPressed(int number);
  void onSelectionChanged(ControlState& c, int row);

  Window& owner_;
  QPointer<WindowWidget> top_;
  QWidget* client_ = nullptr;
  std::vector<QLabel*> zones_;
  QTimer timer_;
  int interval_ = 0;
  std::map<int, std::unique_ptr<ControlState>> controls_;
  std::vector<std::unique_ptr<ControlState>> unnumbered_;
  std::vector<ControlState*> order_;  // in the order built
  std::deque<std::pair<Event, int>> queue_;
  QEventLoop* loop_ = nullptr;
  bool open_ = false;
  bool closing_ = false;
  bool closePending_ = false;
  int quiet_ = 0;
  DialogUnits units_{6, 13};
  QFont font_;
  std::vector<int> windowAlerts_;
  int defaultButton_ = 0;
  bool opened_ = false;  // OpenWindow has been queued
};

// One filter on the application sees every key, mouse and focus event once per receiving widget
// and hands those of our windows to their inner objects.
class InputFilter : public QObject {
public:
  static void install() {
    static InputFilter* filter = nullptr;
    if (!filter) {
      filter = new InputFilter;
      filter->setParent(qApp);
      qApp->installEventFilter(filter);
    }
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      // A window's menu keys come before a control's own use of the same keys (an entry
      // takes Ctrl+U, Ctrl+D, Ctrl+Z for its editing): left unclaimed, the menu item fires.
      if (!o->isWidgetType()) return false;
      auto* top = dynamic_cast<WindowWidget*>(static_cast<QWidget*>(o)->window());
      if (!top || !top->layer) return false;
      const QKeySequence keys(static_cast<QKeyEvent*>(e)->keyCombination());
      if (!static_cast<WindowImpl*>(top->layer)->menuShortcut(keys)) return false;
      e->ignore();
      return true;
    }
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::FocusOut: break;
    default: return false;
    }
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    auto* top = dynamic_cast<WindowWidget*>(w->window());
    if (!top || !top->layer) return false;
    return static_cast<WindowImpl*>(top->layer)->input(w, e);
  }
};

bool WindowImpl::menuShortcut(const QKeySequence& keys) const {
  for (const ControlState* c : order_)
    if (c->decl.kind == Kind::Item && c->action && c->action->isEnabled() &&
        c->action->shortcut() == keys)
      return true;
  return false;
}

// --- building -----------------------------------------------------------------------------------

QWidget* WindowImpl::hostOf(const Control& decl) const {
  if (const ControlState* p = find(decl.parent); p && p->decl.kind == Kind::Toolbar)
    return p->strip;
  return client_;
}

void WindowImpl::open() {
  const Layout& layout = owner_.layout_;
  InputFilter::install();
  top_ = new WindowWidget;
  top_->layer = this;
  top_->setObjectName(QStringLiteral("window"));
  font_ = QApplication::font();
  if (!layout.font.face.isEmpty()) font_.setFamily(layout.font.face);
  if (layout.font.size > 0) font_.setPointSize(layout.font.size);
  font_.setBold(layout.font.bold);
  font_.setItalic(layout.font.italic);
  top_->setFont(font_);
  units_ = DialogUnits(font_);
  top_->setWindowTitle(layout.caption);
  const QString icon = layout.icon.isEmpty() ? gProgramIcon : layout.icon;
  if (!icon.isEmpty()) top_->setWindowIcon(QIcon(icon));
  if (layout.flags & Flag::NoFrame) top_->setWindowFlag(Qt::FramelessWindowHint);
  if (!gOpen.empty()) top_->setWindowModality(Qt::ApplicationModal);

  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("client"));
  top_->setCentralWidget(client_);
  windowAlerts_ = layout.alerts;

  for (const Control& decl : layout.controls) build(decl);
  // A prompt's mnemonic takes the focus to the control declared after it.
  for (std::size_t i = 0; i + 1 < order_.size(); ++i) {
    if (order_[i]->decl.kind != Kind::Prompt || !order_[i]->decl.text.contains(u'&')) continue;
    ControlState* next = order_[i + 1];
    if (next->widget && isWidgetKind(next->decl.kind))
      static_cast<QLabel*>(order_[i]->widget.data())->setBuddy(next->widget);
  }

  if (!layout.statusZones.empty()) {
    QStatusBar* bar = top_->statusBar();
    bar->setSizeGripEnabled(layout.flags & Flag::Resizable);
    for (std::size_t i = 0; i < layout.statusZones.size(); ++i) {
      auto* zone = new QLabel;
      zone->setObjectName(QStringLiteral("status%1").arg(i + 1));
      const int w = layout.statusZones[i];
      if (w < 0) {
        bar->addWidget(zone, 1);
      } else {
        zone->setFixedWidth(units_.toPixelsX(w));
        bar->addWidget(zone, 0);
      }
      zones_.push_back(zone);
    }
  }

  const QSize clientSize(units_.toPixelsX(layout.at.width), units_.toPixelsY(layout.at.height));
  client_->setMinimumSize(clientSize);
  top_->resize(top_->sizeHint());
  client_->setMinimumSize(0, 0);
  if (!(layout.flags & Flag::Resizable)) top_->setFixedSize(top_->size());
  if (layout.at.x < 0 || layout.at.y < 0) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = top_->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      top_->move(frame.topLeft());
    }
  } else {
    top_->move(units_.toPixelsX(layout.at.x), units_.toPixelsY(layout.at.y));
  }

  top_->onCloseBox = [this] {
    if (closing_) return true;
    enqueue(Event::CloseWindow, 0);
    return false;
  };
  top_->onResized = [this] {
    if (open_ && quiet_ == 0) enqueue(Event::Resized, 0);
  };
  top_->onActivation = [this](bool active) {
    if (open_ && opened_ && quiet_ == 0) enqueue(active ? Event::GainFocus : Event::LoseFocus, 0);
  };

  ++quiet_;
  applyVisibility();
  applyEnabled();
  for (auto& [n, c] : controls_) displayControl(*c);
  if (layout.flags & Flag::Maximized) {
    top_->showMaximized();
  } else {
    top_->show();
  }
  --quiet_;
  open_ = true;
  interval_ = layout.timer;
  if (interval_ > 0) timer_.start(interval_ * 10);
  queue_.clear();
  enqueue(Event::OpenWindow, 0);
  opened_ = true;
}

void WindowImpl::teardown() {
  ++quiet_;
  timer_.stop();
  open_ = false;
  closing_ = true;
  if (top_) {
    top_->layer = nullptr;
    top_->onCloseBox = nullptr;
    top_->onResized = nullptr;
    top_->onActivation = nullptr;
    top_->hide();
    delete top_.data();
  }
  order_.clear();
  controls_.clear();
  unnumbered_.clear();
  zones_.clear();
  queue_.clear();
  client_ = nullptr;
  closing_ = false;
  closePending_ = false;
  opened_ = false;
  --quiet_;
  if (loop_) loop_->quit();
}

ControlState* WindowImpl::build(const Control& decl) {
  auto state = std::make_unique<ControlState>();
  ControlState& c = *state;
  c.decl = decl;
  c.hidden = decl.flags & Flag::Hidden;
  c.enabled = !(decl.flags & Flag::Disabled);
  const int number = decl.number;
  const QString objectName = objectNameOf(decl);
  QWidget* host = hostOf(decl);
  ControlState* parent = find(decl.parent);

  QFont font = font_;
  if (!decl.font.face.isEmpty()) font.setFamily(decl.font.face);
  if (decl.font.size > 0) font.setPointSize(decl.font.size);
  if (decl.font.bold) font.setBold(true);
  if (decl.font.italic) font.setItalic(true);
  const bool ownFont =
    !decl.font.face.isEmpty() || decl.font.size > 0 || decl.font.bold || decl.font.italic;

  const QRect px = units_.toPixels(decl.at);
  auto iconSizeFor = [&](bool withText) {
    const int h = std::max(8, (px.height() > 0 ? px.height() : 24) - 6);
    const int w = std::max(8, (px.width() > 0 ? px.width() : 24) - 6);
    return withText ? QSize(h, h) : QSize(std::min(w, h), std::min(w, h));
  };

  switch (decl.kind) {
  case Kind::Menu: {
    QMenu* menu = nullptr;
    if (parent && parent->menu) {
      menu = parent->menu->addMenu(decl.text);
    } else {
      menu = top_->menuBar()->addMenu(decl.text);
    }
    menu->setObjectName(objectName);
    menu->menuAction()->setObjectName(objectName.isEmpty() ? QString()
                                                           : objectName + QStringLiteral("_menu"));
    c.menu = menu;
    c.action = menu->menuAction();
    break;
  }
  case Kind::Separator:
    if (parent && parent->menu) parent->menu->addSeparator();
    break;
  case Kind::Item: {
    QAction* a = nullptr;
    if (parent && parent->menu) {
      a = parent->menu->addAction(decl.text);
    } else {
      a = top_->menuBar()->addAction(decl.text);
    }
    a->setObjectName(objectName);
    if (!decl.key.isEmpty()) {
      a->setShortcut(QKeySequence(decl.key));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    if (!decl.icon.isEmpty()) a->setIcon(QIcon(decl.icon));
    if (!decl.tip.isEmpty()) {
      a->setToolTip(decl.tip);
      QObject::connect(a, &QAction::hovered, this, [this, tip = decl.tip] {
        if (!zones_.empty()) zones_[0]->setText(tip);
      });
    }
    if (decl.flags & Flag::Check) a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, this, [this, number, &c](bool checked) {
      if (quiet_ || !open_) return;
      if (c.decl.flags & Flag::Check) c.decl.use.setNumber(checked ? 1 : 0);
      onPressed(number);
    });
    c.action = a;
    break;
  }
  case Kind::Toolbar: {
    QToolBar* bar = top_->addToolBar(decl.text);
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setFloatable(false);
    auto* strip = new QWidget;
    strip->setObjectName(objectName.isEmpty() ? QString() : objectName + QStringLiteral("_strip"));
    strip->setFixedSize(px.width() > 0 ? px.width() : units_.toPixelsX(owner_.layout_.at.width),
                        std::max(px.height(), units_.toPixelsY(16)));
    bar->addWidget(strip);
    c.toolbar = bar;
    c.strip = strip;
    c.widget = bar;
    break;
  }
  case Kind::Button: {
    auto* b = new QPushButton(decl.text, host);
    if (!decl.icon.isEmpty()) {
      b->setIcon(QIcon(decl.icon));
      b->setIconSize(iconSizeFor(!decl.text.isEmpty()));
    }
    b->setFlat(decl.flags & Flag::Flat);
    b->setAutoDefault(false);
    if (decl.flags & Flag::Default) {
      b->setDefault(true);
      defaultButton_ = number;
    }
    QObject::connect(b, &QPushButton::clicked, this, [this, number] {
      if (quiet_ || !open_) return;
      onPressed(number);
    });
    c.widget = b;
    break;
  }
  case Kind::Prompt:
  case Kind::String: {
    auto* l = new QLabel(decl.text, host);
    if (decl.kind == Kind::String) l->setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignVCenter;
    align |= (decl.flags & Flag::Centered)       ? Qt::AlignHCenter
             : (decl.flags & Flag::RightAligned) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    l->setAlignment(align);
    c.widget = l;
    break;
  }
  case Kind::Entry: {
    auto* e = new QLineEdit(host);
    int width = decl.width;
    if (width == 0 && decl.use.type() == Binding::Type::Text)
      width = static_cast<int>(decl.use.width());
    if (width > 0 && decl.picture == Picture::Text) e->setMaxLength(width);
    e->setReadOnly(decl.flags & Flag::ReadOnly);
    if (decl.flags & Flag::RightAligned) e->setAlignment(Qt::AlignRight);
    if (decl.flags & Flag::Centered) e->setAlignment(Qt::AlignHCenter);
    QObject::connect(e, &QLineEdit::editingFinished, this, [this, &c] {
      if (quiet_ || !open_) return;
      finishEdit(c);
    });
    c.widget = e;
    break;
  }
  case Kind::Combo: {
    auto* box = new QComboBox(host);
    const bool dropList = decl.flags & Flag::DropList;
    box->setEditable(!dropList);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(16);
    c.model = new ListModel(box);
    c.model->setSource(decl.from);
    box->setModel(c.model);
    QObject::connect(c.model, &ListModel::wasReset, this, [this, &c] {
      ++quiet_;
      displayControl(c);
      --quiet_;
    });
    if (!dropList) {
      int width = decl.width;
      if (width == 0 && decl.use.type() == Binding::Type::Text)
        width = static_cast<int>(decl.use.width());
      if (width > 0) box->lineEdit()->setMaxLength(width);
      QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, &c] {
        if (quiet_ || !open_) return;
        finishEdit(c);
      });
    }
    QObject::connect(box, &QComboBox::activated, this, [this, &c](int) {
      if (quiet_ || !open_) return;
      finishEdit(c);
    });
    c.widget = box;
    break;
  }
  case Kind::Check: {
    auto* b = new QCheckBox(decl.text, host);
    QObject::connect(b, &QCheckBox::clicked, this, [this, &c, number](bool checked) {
      if (quiet_ || !open_) return;
      c.decl.use.setNumber(checked ? 1 : 0);
      enqueue(Event::Accepted, number);
    });
    c.widget = b;
    break;
  }
  case Kind::Option: {
    c.group = new QButtonGroup(top_);
    c.group->setExclusive(true);
    if (decl.at.width > 0 && decl.at.height > 0) {
      auto* frame = new QGroupBox(decl.text, host);
      if (decl.text.isEmpty()) frame->setFlat(true);
      c.widget = frame;
    }
    QObject::connect(c.group, &QButtonGroup::idClicked, this, [this, &c, number](int id) {
      if (quiet_ || !open_) return;
      // An icon radio takes no focus when clicked: the edit in progress ends first.
      commitFocused();
      c.decl.use.setNumber(id);
      enqueue(Event::Accepted, number);
    });
    break;
  }
  case Kind::Radio: {
    QAbstractButton* b = nullptr;
    if (!decl.icon.isEmpty() && decl.text.isEmpty()) {
      auto* t = new QToolButton(host);
      t->setIcon(QIcon(decl.icon));
      t->setIconSize(iconSizeFor(false));
      t->setToolButtonStyle(Qt::ToolButtonIconOnly);
      b = t;
    } else {
      auto* r = new QRadioButton(decl.text, host);
      if (!decl.icon.isEmpty()) r->setIcon(QIcon(decl.icon));
      b = r;
    }
    b->setCheckable(true);
    if (parent && parent->group)
      parent->group->addButton(b, static_cast<int>(parent->group->buttons().size()) + 1);
    c.widget = b;
    break;
  }
  case Kind::List: {
    auto* v = new QTreeView(host);
    c.model = new ListModel(v);
    c.model->setSource(decl.from);
    v->setModel(c.model);
    v->setHeaderHidden(decl.from.columns <= 1);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->header()->setStretchLastSection(true);
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this, &c](const QModelIndex& now, const QModelIndex&) {
                       onSelectionChanged(c, now.isValid() ? now.row() + 1 : 0);
                     });
    QObject::connect(v, &QTreeView::activated, this, [this, number](const QModelIndex&) {
      if (quiet_ || !open_) return;
      enqueue(Event::Accepted, number);
    });
    QObject::connect(c.model, &ListModel::wasReset, this, [this, &c] { restoreRow(c); });
    c.widget = v;
    break;
  }
  case Kind::Text: {
    auto* t = new LimitedTextEdit(host);
    t->setReadOnly(decl.flags & Flag::ReadOnly);
    if (decl.use.type() == Binding::Type::Text) t->setLimit(static_cast<int>(decl.use.width()));
    t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.widget = t;
    break;
  }
  case Kind::Image: {
    auto* box = new ImageBox(host);
    box->setScrollBars(decl.flags & Flag::HScroll, decl.flags & Flag::VScroll);
    c.widget = box;
    loadImage(c, decl.file);
    break;
  }
  case Kind::Sheet: {
    auto* s = new QTabWidget(host);
    QObject::connect(s, &QTabWidget::currentChanged, this, [this, &c, number](int index) {
      if (quiet_ || !open_) return;
      // A click on a tab leaves the focus where it was: the edit in progress ends first.
      commitFocused();
      c.decl.use.setNumber(index + 1);
      applyVisibility();
      enqueue(Event::NewSelection, number);
    });
    c.widget = s;
    break;
  }
  case Kind::Tab: {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    if (parent) {
      if (auto* sheet = qobject_cast<QTabWidget*>(parent->widget)) {
        ++quiet_;
        const int index = sheet->addTab(page, decl.text);
        if (!decl.icon.isEmpty()) sheet->setTabIcon(index, QIcon(decl.icon));
        if (!decl.tip.isEmpty()) sheet->setTabToolTip(index, decl.tip);
        --quiet_;
      }
    }
    c.widget = page;
    break;
  }
  case Kind::Panel: {
    auto* f = new QFrame(host);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    c.widget = f;
    break;
  }
  case Kind::Box: {
    auto* f = new QFrame(host);
    f->setFrameShape(QFrame::Box);
    f->setLineWidth(1);
    if (!(decl.flags & Flag::Transparent)) {
      f->setAutoFillBackground(true);
      QPalette p = f->palette();
      p.setColor(QPalette::Window, Qt::white);
      p.setColor(QPalette::WindowText, Qt::black);
      f->setPalette(p);
    }
    c.widget = f;
    break;
  }
  case Kind::Line: {
    auto* f = new QFrame(host);
    f->setFrameShape(decl.at.width >= decl.at.height ? QFrame::HLine : QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    c.widget = f;
    break;
  }
  case Kind::Group: {
    c.widget = new QGroupBox(decl.text, host);
    break;
  }
  case Kind::Progress: {
    auto* p = new QProgressBar(host);
    const bool ranged = decl.low != 0 || decl.high != 0;
    p->setRange(ranged ? decl.low : 0, ranged ? decl.high : 100);
    p->setTextVisible(false);
    c.widget = p;
    break;
  }
  case Kind::Spin: {
    auto* s = new SpinBox(host);
    s->setLogicalRange(decl.low, decl.high);
    QObject::connect(s, &QSpinBox::valueChanged, this, [this, &c, s, number](int value) {
      if (quiet_ || !open_) return;
      if (value < s->low() || value > s->high()) {
        enqueue(Event::Rejected, number);
        return;
      }
      const bool stepped = s->stepping();
      if (!c.decl.use.bound() || c.decl.use.setNumber(value)) {
        enqueue(stepped ? Event::NewSelection : Event::Accepted, number);
      } else {
        enqueue(Event::Rejected, number);
      }
    });
    c.widget = s;
    break;
  }
  }

  if (c.widget && isWidgetKind(decl.kind)) {
    if (decl.kind != Kind::Toolbar) c.widget->setObjectName(objectName);
    c.widget->setProperty(kControlProperty, number);
    if (ownFont) c.widget->setFont(font);
    if (!decl.tip.isEmpty()) c.widget->setToolTip(decl.tip);
    if (decl.kind != Kind::Toolbar) place(c);
  }
  ControlState* raw = state.get();
  order_.push_back(raw);
  if (number != 0) {
    controls_[number] = std::move(state);
  } else {
    unnumbered_.push_back(std::move(state));
  }
  return raw;
}

void WindowImpl::place(ControlState& c) {
  QWidget* w = c.widget;
  if (!w || !isWidgetKind(c.decl.kind) || c.decl.kind == Kind::Toolbar) return;
  QRect r = units_.toPixels(c.decl.at);
  if (c.decl.kind == Kind::Image && (c.decl.at.width == 0 || c.decl.at.height == 0)) {
    const QSize natural = c.picture.size();
    if (c.decl.at.width == 0) r.setWidth(natural.width());
    if (c.decl.at.height == 0) r.setHeight(natural.height());
  } else {
    const QSize hint = w->sizeHint();
    if (c.decl.at.width == 0) r.setWidth(hint.width());
    if (c.decl.at.height == 0) r.setHeight(hint.height());
  }
  w->setGeometry(r);
}

// --- display and input ---------------------------------------------------------------------------

void WindowImpl::displayControl(ControlState& c) {
  const Control& d = c.decl;
  if (isWidgetKind(d.kind) && d.kind != Kind::Option && !c.widget)
    return;  // gone with its container
  const Binding& use = d.use;
  switch (d.kind) {
  case Kind::String:
    if (use.bound()) static_cast<QLabel*>(c.widget.data())->setText(shownText(use, d.picture));
    break;
  case Kind::Entry:
    if (use.bound()) {
      c.shown = shownText(use, d.picture);
      auto* e = static_cast<QLineEdit*>(c.widget.data());
      e->setText(c.shown);
      e->setModified(false);
    }
    break;
  case Kind::Combo:
    if (use.bound()) {
      auto* box = static_cast<QComboBox*>(c.widget.data());
      c.shown = shownText(use, d.picture);
      if (box->isEditable()) {
        box->setCurrentIndex(-1);
        box->setEditText(c.shown);
      } else {
        box->setCurrentIndex(box->findText(c.shown));
      }
    }
    break;
  case Kind::Check:
    if (use.bound()) static_cast<QCheckBox*>(c.widget.data())->setChecked(use.number() != 0);
    break;
  case Kind::Option:
    if (use.bound() && c.group) {
      const auto value = use.number();
      QAbstractButton* b = c.group->button(static_cast<int>(value));
      if (b) {
        b->setChecked(true);
      } else if (QAbstractButton* checked = c.group->checkedButton()) {
        c.group->setExclusive(false);
        checked->setChecked(false);
        c.group->setExclusive(true);
      }
    }
    break;
  case Kind::Sheet:
    if (use.bound()) {
      auto* s = static_cast<QTabWidget*>(c.widget.data());
      const auto value = use.number();
      if (value >= 1 && value <= s->count()) s->setCurrentIndex(static_cast<int>(value) - 1);
      applyVisibility();
    }
    break;
  case Kind::List:
    if (c.model) c.model->reset();
    break;
  case Kind::Text:
    if (use.bound()) {
      auto* t = static_cast<QPlainTextEdit*>(c.widget.data());
      const QString text =
        toEditorText(use.type() == Binding::Type::Text ? fromBytes(use.bytes()) : use.text());
      // The stored text keeps its trailing blanks in the record; the box shows it without.
      QString trimmed = text;
      while (trimmed.endsWith(u' ')) trimmed.chop(1);
      c.shown = trimmed;
      if (t->toPlainText() != trimmed) t->setPlainText(trimmed);
      t->document()->setModified(false);
    }
    break;
  case Kind::Progress:
    if (use.bound()) {
      auto* p = static_cast<QProgressBar*>(c.widget.data());
      p->setValue(
        static_cast<int>(std::clamp<std::int64_t>(use.number(), p->minimum(), p->maximum())));
    }
    break;
  case Kind::Spin:
    if (use.bound())
      static_cast<QSpinBox*>(c.widget.data())->setValue(static_cast<int>(use.number()));
    break;
  case Kind::Item:
    if (use.bound() && c.action && c.action->isCheckable()) c.action->setChecked(use.number() != 0);
    break;
  default: break;
  }
}

WindowImpl::Taken WindowImpl::commit(ControlState& c) {
  const Control& d = c.decl;
  if (!d.use.bound() || (d.flags & Flag::ReadOnly)) return Taken::Same;
  QString text;
  switch (d.kind) {
  case Kind::Entry: text = static_cast<QLineEdit*>(c.widget.data())->text(); break;
  case Kind::Combo: text = static_cast<QComboBox*>(c.widget.data())->currentText(); break;
  case Kind::Text: {
    text = static_cast<QPlainTextEdit*>(c.widget.data())->toPlainText();
    if (text == c.shown) return Taken::Same;
    if (!d.use.setText(fromEditorText(text))) return Taken::Refused;
    c.shown = text;
    return Taken::Changed;
  }
  case Kind::Spin: {
    auto* s = static_cast<SpinBox*>(c.widget.data());
    s->interpretText();
    const int v = s->value();
    if (v == d.use.number()) return Taken::Same;
    if (v < s->low() || v > s->high() || !d.use.setNumber(v)) return Taken::Refused;
    return Taken::Changed;
  }
  default: return Taken::Same;
  }
  if (text == c.shown) return Taken::Same;
  if (!takeText(d.use, d.picture, text)) return Taken::Refused;
  ++quiet_;
  displayControl(c);  // shows the value as the picture writes it ("12.5" -> "$12.50")
  --quiet_;
  return Taken::Changed;
}

void WindowImpl::finishEdit(ControlState& c) {
  switch (commit(c)) {
  case Taken::Same: break;
  case Taken::Changed: enqueue(Event::Accepted, c.decl.number); break;
  case Taken::Refused: enqueue(Event::Rejected, c.decl.number); break;
  }
}

void WindowImpl::commitFocused() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !top_ || focus->window() != top_) return;
  const int number = controlOf(focus);
  ControlState* c = find(number);
  if (!c) return;
  switch (c->decl.kind) {
  case Kind::Entry:
  case Kind::Combo:
  case Kind::Text: finishEdit(*c); break;
  default: break;
  }
}

bool WindowImpl::tabIsCurrent(const ControlState& tab) const {
  const ControlState* sheet = find(tab.decl.parent);
  if (!sheet) return true;
  auto* s = qobject_cast<QTabWidget*>(sheet->widget);
  return s && s->currentWidget() == tab.widget;
}

bool WindowImpl::shouldShow(const ControlState& c) const {
  if (c.hidden) return false;
  const ControlState* p = find(c.decl.parent);
  if (!p || p == &c) return true;
  switch (p->decl.kind) {
  case Kind::Tab: return tabIsCurrent(*p) && shouldShow(*p);
  case Kind::Menu:
  case Kind::Toolbar: return !p->hidden;
  default: return shouldShow(*p);
  }
}

bool WindowImpl::effectiveEnabled(const ControlState& c) const {
  if (!c.enabled) return false;
  const ControlState* p = find(c.decl.parent);
  if (!p || p == &c) return true;
  if (p->decl.kind == Kind::Menu) return true;  // a menu's own state covers its items
  return effectiveEnabled(*p);
}

void WindowImpl::applyVisibility() {
  auto apply = [this](ControlState& c) {
    switch (c.decl.kind) {
    case Kind::Menu:
    case Kind::Item:
      if (c.action) c.action->setVisible(!c.hidden);
      break;
    case Kind::Tab:
      if (const ControlState* sheet = find(c.decl.parent)) {
        if (auto* s = qobject_cast<QTabWidget*>(sheet->widget)) {
          const int index = s->indexOf(c.widget);
          if (index >= 0 && s->isTabVisible(index) == c.hidden) {
            const int current = s->currentIndex();
            ++quiet_;
            s->setTabVisible(index, !c.hidden);
            // Hiding the shown tab shows another: the sheet's value follows it, as
            // when the tab is destroyed (no event: the program hid it).
            if (s->currentIndex() != current && s->currentIndex() >= 0)
              sheet->decl.use.setNumber(s->currentIndex() + 1);
            --quiet_;
          }
        }
      }
      break;
    case Kind::Toolbar:
      if (c.toolbar) c.toolbar->setVisible(!c.hidden);
      break;
    case Kind::Separator: break;
    default:
      if (c.widget) c.widget->setVisible(shouldShow(c));
      break;
    }
  };
  for (auto& [n, c] : controls_) apply(*c);
  for (auto& c : unnumbered_) apply(*c);
}

void WindowImpl::applyEnabled() {
  auto apply = [this](ControlState& c) {
    const bool on = effectiveEnabled(c);
    switch (c.decl.kind) {
    case Kind::Menu:
    case Kind::Item:
      if (c.action) c.action->setEnabled(c.enabled);
      break;
    case Kind::Tab:
      if (const ControlState* sheet = find(c.decl.parent)) {
        if (auto* s = qobject_cast<QTabWidget*>(sheet->widget)) {
          const int index = s->indexOf(c.widget);
          if (index >= 0) {
            // The tab bar moves off a tab that is disabled; the program's disabling
            // changes no choice, so the sheet stays on its tab and raises nothing.
            const int current = s->currentIndex();
            ++quiet_;
            s->setTabEnabled(index, on);
            if (s->currentIndex() != current) s->setCurrentIndex(current);
            --quiet_;
          }
        }
      }
      break;
    case Kind::Separator: break;
    default:
      if (c.widget) c.widget->setEnabled(on);
      break;
    }
  };
  for (auto& [n, c] : controls_) apply(*c);
  for (auto& c : unnumbered_) apply(*c);
}

void WindowImpl::loadImage(ControlState& c, const QString& file) {
  auto* box = static_cast<ImageBox*>(c.widget.data());
  box->file = file;
  box->shown = file;
  if (!c.picture.load(file)) {
    box->shown = gMissingPicture;
    if (gMissingPicture.isEmpty() || !c.picture.load(gMissingPicture)) box->shown.clear();
  }
  box->view()->setPicture(c.picture);
  if (box->scrolls()) box->setPictureSize(c.picture.size());
}

void WindowImpl::restoreRow(ControlState& c) {
  auto* v = static_cast<QTreeView*>(c.widget.data());
  const int rows = c.model->rowCount();
  ++quiet_;
  if (c.row >= 1 && rows > 0) {
    c.row = std::min(c.row, rows);
    v->setCurrentIndex(c.model->index(c.row - 1, 0));
  } else {
    c.row = 0;
  }
  --quiet_;
}

void WindowImpl::onSelectionChanged(ControlState& c, int row) {
  if (quiet_ || !open_) return;
  if (row == c.row) return;
  c.row = row;
  enqueue(Event::NewSelection, c.decl.number);
}

void WindowImpl::destroyControl(int number) {
  auto it = controls_.find(number);
  if (it == controls_.end()) return;
  // What lies inside it goes first (a sheet's tabs, a toolbar's or a group's controls, a menu's items).
  std::vector<int> inside;
  for (const auto& [n, child] : controls_)
    if (child->decl.parent == number && n != number) inside.push_back(n);
  for (int n : inside) destroyControl(n);
  it = controls_.find(number);
  if (it == controls_.end()) return;
  ControlState& c = *it->second;
  ++quiet_;
  switch (c.decl.kind) {
  case Kind::Tab:
    if (ControlState* sheet = find(c.decl.parent)) {
      if (auto* s = qobject_cast<QTabWidget*>(sheet->widget)) {
        s->removeTab(s->indexOf(c.widget));
        // The sheet's value follows the tab now selected (no event: the program removed it).
        if (s->count() > 0) sheet->decl.use.setNumber(s->currentIndex() + 1);
      }
    }
    delete c.widget;
    break;
  case Kind::Item: delete c.action; break;
  case Kind::Menu: delete c.menu; break;
  case Kind::Option:
    delete c.widget;
    delete c.group;
    break;
  default:
    if (c.decl.kind == Kind::Radio) {
      if (ControlState* option = find(c.decl.parent); option && option->group) {
        option->group->removeButton(static_cast<QAbstractButton*>(c.widget.data()));
      }
    }
    delete c.widget;
    break;
  }
  order_.erase(std::remove(order_.begin(), order_.end(), &c), order_.end());
  controls_.erase(it);
  if (defaultButton_ == number) defaultButton_ = 0;
  --quiet_;
}

// --- events --------------------------------------------------------------------------------------

void WindowImpl::enqueue(Event e, int control) {
  if (!open_ && e != Event::OpenWindow) return;
  // Timer, resize and focus changes carry no data: one pending of each is enough.
  if (e == Event::Timer || e == Event::Resized || e == Event::GainFocus || e == Event::LoseFocus) {
    for (const auto& [pe, pc] : queue_)
      if (pe == e) return;
  }
  if (e == Event::Selected && !queue_.empty() && queue_.back() == std::make_pair(e, control))
    return;
  queue_.emplace_back(e, control);
  if (loop_) loop_->quit();
}

int WindowImpl::controlOf(QWidget* w) const {
  for (; w && w != top_; w = w->parentWidget()) {
    const QVariant v = w->property(kControlProperty);
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

bool WindowImpl::alerted(const std::vector<int>& alerts, int code) const {
  for (int a : alerts)
    if (a == code) return true;
  return false;
}

void WindowImpl::onPressed(int number) {
  commitFocused();
  enqueue(Event::Accepted, number);
}

bool WindowImpl::input(QWidget* w, QEvent* e) {
  if (!open_ || quiet_) return false;
  switch (e->type()) {
  case QEvent::KeyPress: {
    // A key is first delivered to the focus widget, then to its parents: take it once.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? w != focus : w != top_) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
      return false;
    const int code =
      key | static_cast<int>(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier));
    gKeyCode = code;
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && alerted(c->decl.alerts, code)) {
      enqueue(Event::AlertKey, number);
      return true;
    }
    if (alerted(windowAlerts_, code)) {
      enqueue(Event::AlertKey, 0);
      return true;
    }
    // Escape closes a dialog (a window without menus), as its close box does.
    if (code == Qt::Key_Escape && !hasMenus()) {
      enqueue(Event::CloseWindow, 0);
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && defaultButton_) {
      ControlState* c = find(number);
      const Kind kind = c ? c->decl.kind : Kind::String;
      if (kind != Kind::Text && kind != Kind::List && kind != Kind::Button) {
        ControlState* b = find(defaultButton_);
        if (b && b->widget && b->widget->isEnabled() && b->widget->isVisible()) {
          if (c) finishEdit(*c);
          enqueue(Event::Accepted, defaultButton_);
          return true;
        }
      }
    }
    return false;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    auto* m = static_cast<QMouseEvent*>(e);
    // A click is first delivered to the deepest widget under it, then to its parents.
    if (w->childAt(m->position().toPoint())) return false;
    const int code = mouseCode(m->button(), e->type() == QEvent::MouseButtonDblClick);
    if (code == Key::None) return false;
    gKeyCode = code;
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && alerted(c->decl.alerts, code)) {
      enqueue(Event::AlertKey, number);
      return true;
    }
    if (alerted(windowAlerts_, code)) {
      enqueue(Event::AlertKey, 0);
      return true;
    }
    return false;
  }
  case QEvent::FocusIn: {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason &&
        reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
      return false;
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && isDataKind(c->decl.kind))
      enqueue(Event::Selected, number);
    return false;
  }
  case QEvent::FocusOut: {
    // A text box has no "editing finished": leaving it ends the edit.
    const int number = controlOf(w);
    if (ControlState* c = find(number); c && c->decl.kind == Kind::Text && w == c->widget)
      finishEdit(*c);
    return false;
  }
  default: return false;
  }
}

// --- Window --------------------------------------------------------------------------------------

Window::Window(Layout layout)
  : layout_(std::move(layout)), impl_(std::make_unique<WindowImpl>(*this)) {}

Window::~Window() { close(); }

void Window::open() {
  if (impl_->open_) return;
  event_ = Event::None;
  control_ = 0;
  impl_->open();
  gOpen.push_back(this);
}

void Window::close() {
  if (!impl_->open_ && !impl_->top_) return;
  impl_->teardown();
  gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), this), gOpen.end());
  if (Responder* r = Responder::current()) r->onClose(*this);
}

bool Window::isOpen() const { return impl_->open_; }

Window* Window::top() { return gOpen.empty() ? nullptr : gOpen.back(); }

bool Window::accept() {
  WindowImpl& w = *impl_;
  if (!w.open_) return false;
  if (w.closePending_) {
    close();
    return false;
  }
  while (w.queue_.empty()) {
    // What is already on its way (posted events, queued signals) comes first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (!w.open_) return false;
    if (!w.queue_.empty()) break;
    if (Responder* r = Responder::current()) {
      if (r->onWait(*this)) continue;
    }
    if (!w.open_) return false;
    if (!w.queue_.empty()) break;
    QEventLoop loop;
    w.loop_ = &loop;
    loop.exec(QEventLoop::AllEvents);
    w.loop_ = nullptr;
    if (!w.open_) return false;
  }
  const auto [e, c] = w.queue_.front();
  w.queue_.pop_front();
  event_ = e;
  control_ = c;
  if (e == Event::CloseWindow) w.closePending_ = true;
  return true;
}

void Window::cancelClose() { impl_->closePending_ = false; }

void Window::post(Event event, int control) { impl_->enqueue(event, control); }

void Window::display() {
  if (!impl_->open_) return;
  ++impl_->quiet_;
  for (auto& [n, c] : impl_->controls_) impl_->displayControl(*c);
  --impl_->quiet_;
}

void Window::display(int first, int last) {
  if (!impl_->open_) return;
  ++impl_->quiet_;
  impl_->forRange(first, last, [this](ControlState& c) { impl_->displayControl(c); });
  --impl_->quiet_;
}

void Window::update(int first, int last) {
  if (!impl_->open_) return;
  impl_->forRange(first, last, [this](ControlState& c) {
    switch (c.decl.kind) {
    case Kind::Entry:
    case Kind::Combo:
    case Kind::Text:
    case Kind::Spin: impl_->commit(c); break;
    default: break;
    }
  });
}

void Window::enable(int first, int last) {
  impl_->forRange(first, last, [](ControlState& c) { c.enabled = true; });
  if (impl_->open_) impl_->applyEnabled();
}

void Window::disable(int first, int last) {
  impl_->forRange(first, last, [](ControlState& c) { c.enabled = false; });
  if (impl_->open_) impl_->applyEnabled();
}

void Window::hide(int first, int last) {
  impl_->forRange(first, last, [](ControlState& c) { c.hidden = true; });
  if (impl_->open_) impl_->applyVisibility();
}

void Window::unhide(int first, int last) {
  impl_->forRange(first, last, [](ControlState& c) { c.hidden = false; });
  if (impl_->open_) impl_->applyVisibility();
}

bool Window::isEnabled(int control) const {
  const ControlState* c = impl_->find(control);
  return c && impl_->effectiveEnabled(*c);
}

bool Window::isHidden(int control) const {
  const ControlState* c = impl_->find(control);
  return !c || !impl_->shouldShow(*c);
}

void Window::select(int control) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_) return;
  ++impl_->quiet_;
  if (c->decl.kind == Kind::Tab) {
    if (ControlState* sheet = impl_->find(c->decl.parent)) {
      auto* s = static_cast<QTabWidget*>(sheet->widget.data());
      s->setCurrentWidget(c->widget);
      sheet->decl.use.setNumber(s->currentIndex() + 1);
      impl_->applyVisibility();
    }
  } else if (c->widget) {
    c->widget->setFocus(Qt::OtherFocusReason);
  }
  --impl_->quiet_;
}

void Window::selectRow(int list, int row) {
  ControlState* c = impl_->find(list);
  if (!c || !c->model || c->decl.kind != Kind::List) return;
  auto* v = static_cast<QTreeView*>(c->widget.data());
  ++impl_->quiet_;
  c->model->sync();  // a row just added to the list can be selected at once
  if (row >= 1 && row <= c->model->rowCount()) {
    c->row = row;
    const QModelIndex index = c->model->index(row - 1, 0);
    v->setCurrentIndex(index);
    v->scrollTo(index);
    v->setFocus(Qt::OtherFocusReason);
  } else {
    c->row = 0;
    v->clearSelection();
    v->setCurrentIndex(QModelIndex());
  }
  --impl_->quiet_;
}

int Window::selectedRow(int list) const {
  const ControlState* c = impl_->find(list);
  return c && c->decl.kind == Kind::List ? c->row : 0;
}

void Window::selectText(int entry, int from, int length) {
  ControlState* c = impl_->find(entry);
  if (!c) return;
  QLineEdit* e = qobject_cast<QLineEdit*>(c->widget);
  if (auto* box = qobject_cast<QComboBox*>(c->widget)) e = box->lineEdit();
  if (!e) return;
  ++impl_->quiet_;
  e->setFocus(Qt::OtherFocusReason);
  e->setSelection(std::max(0, from - 1), length);
  --impl_->quiet_;
}

void Window::type(int control, const QString& text) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_ || !impl_->effectiveEnabled(*c) || !impl_->shouldShow(*c)) return;
  WindowImpl& w = *impl_;
  // The text goes in without raising events; the edit then ends as a person's would.
  auto edit = [&](auto put) {
    ++w.quiet_;
    put();
    --w.quiet_;
    w.finishEdit(*c);
  };
  switch (c->decl.kind) {
  case Kind::Entry: {
    w.enqueue(Event::Selected, control);
    auto* e = static_cast<QLineEdit*>(c->widget.data());
    if (e->isReadOnly()) return;
    edit([&] { e->setText(text); });
    break;
  }
  case Kind::Combo: {
    w.enqueue(Event::Selected, control);
    auto* box = static_cast<QComboBox*>(c->widget.data());
    edit([&] {
      if (box->isEditable()) {
        box->setEditText(text);
      } else {
        box->setCurrentIndex(box->findText(text));
      }
    });
    break;
  }
  case Kind::Text: {
    w.enqueue(Event::Selected, control);
    auto* t = static_cast<QPlainTextEdit*>(c->widget.data());
    if (t->isReadOnly()) return;
    edit([&] { t->setPlainText(text); });
    break;
  }
  case Kind::Spin: {
    w.enqueue(Event::Selected, control);
    auto* s = static_cast<SpinBox*>(c->widget.data());
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
      w.enqueue(Event::Rejected, control);
      return;
    }
    s->setValue(v);  // the spin box's own handler raises Accepted or Rejected
    break;
  }
  default: break;
  }
}

void Window::choose(int control, int value) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_ || !impl_->effectiveEnabled(*c) || !impl_->shouldShow(*c)) return;
  switch (c->decl.kind) {
  case Kind::Check: {
    auto* b = static_cast<QCheckBox*>(c->widget.data());
    if (b->isChecked() != (value != 0)) b->click();
    break;
  }
  case Kind::Option:
    if (c->group)
      if (QAbstractButton* b = c->group->button(value)) b->click();
    break;
  case Kind::Sheet: {
    auto* s = static_cast<QTabWidget*>(c->widget.data());
    // As a click: a hidden or disabled tab cannot be chosen.
    if (s->isEnabled() && value >= 1 && value <= s->count() && s->isTabEnabled(value - 1) &&
        s->isTabVisible(value - 1))
      s->setCurrentIndex(value - 1);
    break;
  }
  case Kind::List: {
    auto* v = static_cast<QTreeView*>(c->widget.data());
    ++impl_->quiet_;
    c->model->sync();
    --impl_->quiet_;
    if (v->isEnabled() && value >= 1 && value <= c->model->rowCount())
      v->setCurrentIndex(c->model->index(value - 1, 0));
    break;
  }
  case Kind::Spin: static_cast<QSpinBox*>(c->widget.data())->setValue(value); break;
  case Kind::Item:
    if (c->action && c->action->isCheckable() && c->action->isChecked() != (value != 0))
      c->action->trigger();
    break;
  default: break;
  }
}

void Window::press(int control) {
  ControlState* c = impl_->find(control);
  if (!c || !impl_->open_) return;
  if (c->action && c->decl.kind == Kind::Item) {
    if (c->action->isEnabled() && c->action->isVisible()) c->action->trigger();
    return;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
    if (impl_->shouldShow(*c)) b->click();
  }
}

void Window::create(const Control& control) {
  if (!impl_->open_) {
    layout_.controls.push_back(control);
    return;
  }
  if (control.number) impl_->destroyControl(control.number);
  ControlState* c = impl_->build(control);
  ++impl_->quiet_;
  if (c->widget && isWidgetKind(control.kind)) c->widget->raise();
  impl_->applyVisibility();
  impl_->applyEnabled();
  impl_->displayControl(*c);
  --impl_->quiet_;
}

void Window::destroy(int first, int last) {
  if (last == 0 || last < first) last = first;
  std::vector<int> numbers;
  for (auto it = impl_->controls_.lower_bound(first);
       it != impl_->controls_.end() && it->first <= last; ++it)
    numbers.push_back(it->first);
  for (int n : numbers) impl_->destroyControl(n);
  if (impl_->open_) impl_->applyVisibility();
}

bool Window::exists(int control) const { return impl_->find(control) != nullptr; }

QString Window::caption() const {
  return impl_->top_ ? impl_->top_->windowTitle() : layout_.caption;
}

void Window::setCaption(const QString& caption) {
  layout_.caption = caption;
  if (impl_->top_) impl_->top_->setWindowTitle(caption);
}

QString Window::text(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return {};
  switch (c->decl.kind) {
  case Kind::Menu:
  case Kind::Item: return c->action ? c->action->text() : c->decl.text;
  case Kind::Tab:
    if (const ControlState* sheet = impl_->find(c->decl.parent))
      if (auto* s = qobject_cast<QTabWidget*>(sheet->widget))
        return s->tabText(s->indexOf(c->widget));
    return c->decl.text;
  case Kind::Button:
  case Kind::Check:
  case Kind::Radio: return static_cast<QAbstractButton*>(c->widget.data())->text();
  case Kind::Prompt:
  case Kind::String: return static_cast<QLabel*>(c->widget.data())->text();
  case Kind::Entry: return static_cast<QLineEdit*>(c->widget.data())->text();
  case Kind::Combo: return static_cast<QComboBox*>(c->widget.data())->currentText();
  case Kind::Text: return static_cast<QPlainTextEdit*>(c->widget.data())->toPlainText();
  case Kind::Spin: return static_cast<QSpinBox*>(c->widget.data())->text();
  case Kind::Group: return static_cast<QGroupBox*>(c->widget.data())->title();
  case Kind::Option:
    return c->widget ? static_cast<QGroupBox*>(c->widget.data())->title() : c->decl.text;
  case Kind::List:
    if (c->row >= 1) return c->model->data(c->model->index(c->row - 1, 0)).toString();
    return {};
  default: return c->decl.text;
  }
}

void Window::setText(int control, const QString& text) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.text = text;
  ++impl_->quiet_;
  switch (c->decl.kind) {
  case Kind::Menu:
  case Kind::Item:
    if (c->action) c->action->setText(text);
    break;
  case Kind::Tab:
    if (ControlState* sheet = impl_->find(c->decl.parent))
      if (auto* s = qobject_cast<QTabWidget*>(sheet->widget))
        s->setTabText(s->indexOf(c->widget), text);
    break;
  case Kind::Button:
  case Kind::Check:
  case Kind::Radio: static_cast<QAbstractButton*>(c->widget.data())->setText(text); break;
  case Kind::Prompt:
  case Kind::String: static_cast<QLabel*>(c->widget.data())->setText(text); break;
  case Kind::Entry: static_cast<QLineEdit*>(c->widget.data())->setText(text); break;
  case Kind::Combo: static_cast<QComboBox*>(c->widget.data())->setEditText(text); break;
  case Kind::Text: static_cast<QPlainTextEdit*>(c->widget.data())->setPlainText(text); break;
  case Kind::Group: static_cast<QGroupBox*>(c->widget.data())->setTitle(text); break;
  case Kind::Option:
    if (c->widget) static_cast<QGroupBox*>(c->widget.data())->setTitle(text);
    break;
  default: break;
  }
  --impl_->quiet_;
}

Rect Window::position(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c || !c->widget || !isWidgetKind(c->decl.kind)) return c ? c->decl.at : Rect{};
  return impl_->units_.toUnits(c->widget->geometry());
}

void Window::setPosition(int control, const Rect& at) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  const Rect now = position(control);
  c->decl.at =
    Rect{at.x, at.y, at.width ? at.width : now.width, at.height ? at.height : now.height};
  impl_->place(*c);
}

Rect Window::geometry() const {
  if (!impl_->top_ || !impl_->client_) return layout_.at;
  const QPoint origin = impl_->client_->mapToGlobal(QPoint(0, 0));
  return impl_->units_.toUnits(QRect(origin, impl_->client_->size()));
}

void Window::setSize(int width, int height) {
  layout_.at.width = width;
  layout_.at.height = height;
  WindowWidget* top = impl_->top_;
  if (!top) return;
  const QSize target(impl_->units_.toPixelsX(width), impl_->units_.toPixelsY(height));
  const QSize total = top->size() + (target - impl_->client_->size());
  if (layout_.flags & Flag::Resizable) {
    top->resize(total);
  } else {
    top->setFixedSize(total);
  }
  // The client area follows at once, so the next geometry() reads the new size.
  if (QLayout* l = top->layout()) l->activate();
}

void Window::setIcon(int control, const QString& file) {
  if (control == 0) {
    layout_.icon = file;
    if (impl_->top_) impl_->top_->setWindowIcon(QIcon(file));
    return;
  }
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.icon = file;
  if (c->action) {
    c->action->setIcon(QIcon(file));
  } else if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
    b->setIcon(QIcon(file));
  } else if (c->decl.kind == Kind::Tab) {
    if (ControlState* sheet = impl_->find(c->decl.parent))
      if (auto* s = qobject_cast<QTabWidget*>(sheet->widget))
        s->setTabIcon(s->indexOf(c->widget), QIcon(file));
  }
}

void Window::setTip(int control, const QString& tip) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.tip = tip;
  if (c->action) {
    c->action->setToolTip(tip);
  } else if (c->widget) {
    c->widget->setToolTip(tip);
  }
}

void Window::setTimer(int hundredths) {
  impl_->interval_ = std::max(0, hundredths);
  layout_.timer = impl_->interval_;
  if (!impl_->open_) return;
  if (impl_->interval_ > 0) {
    impl_->timer_.start(impl_->interval_ * 10);
  } else {
    impl_->timer_.stop();
  }
}

int Window::timer() const { return impl_->interval_; }

void Window::fireTimer() { impl_->enqueue(Event::Timer, 0); }

void Window::setList(int control, const ListSource& source) {
  ControlState* c = impl_->find(control);
  if (!c || !c->model) return;
  c->decl.from = source;
  if (c->decl.kind == Kind::List) {
    c->row = 0;
    static_cast<QTreeView*>(c->widget.data())->setHeaderHidden(source.columns <= 1);
  }
  ++impl_->quiet_;
  c->model->setSource(source);
  --impl_->quiet_;
}

void Window::setImage(int control, const QString& file) {
  ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return;
  c->decl.file = file;
  impl_->loadImage(*c, file);
}

QString Window::image(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return {};
  return c->decl.file;
}

QSize Window::naturalSize(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return {};
  const QSize px = c->picture.size();
  if (px.isEmpty()) return QSize(0, 0);
  return QSize(impl_->units_.toUnitsX(px.width()), impl_->units_.toUnitsY(px.height()));
}

void Window::setPictureSize(int control, int width, int height) {
  ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return;
  static_cast<ImageBox*>(c->widget.data())
    ->setPictureSize(QSize(impl_->units_.toPixelsX(width), impl_->units_.toPixelsY(height)));
}

void Window::setScrollBars(int control, bool horizontal, bool vertical) {
  ControlState* c = impl_->find(control);
  if (!c || c->decl.kind != Kind::Image) return;
  c->decl.flags = (c->decl.flags & ~(Flag::HScroll | Flag::VScroll)) |
                  (horizontal ? Flag::HScroll : 0u) | (vertical ? Flag::VScroll : 0u);
  static_cast<ImageBox*>(c->widget.data())->setScrollBars(horizontal, vertical);
}

void Window::setPointer(int control, const QString& file) {
  ControlState* c = impl_->find(control);
  if (!c || !c->widget) return;
  QWidget* target = c->widget;
  if (auto* box = dynamic_cast<ImageBox*>(c->widget.data())) target = box->view();
  if (file.isEmpty()) {
    target->unsetCursor();
    return;
  }
  const QPixmap pointer(file);
  if (pointer.isNull()) {
    target->unsetCursor();
  } else {
    target->setCursor(QCursor(pointer));
  }
}

void Window::setBackground(int control, const QString& colour) {
  ControlState* c = impl_->find(control);
  if (!c || !c->widget) return;
  QWidget* target = c->widget;
  if (auto* box = dynamic_cast<ImageBox*>(c->widget.data())) target = box->viewport();
  QPalette p = target->palette();
  const QColor chosen(colour);
  if (colour.isEmpty() || !chosen.isValid()) {
    p = QPalette();
    if (c->decl.kind == Kind::Box) p.setColor(QPalette::Window, Qt::white);
  } else {
    p.setColor(QPalette::Window, chosen);
    p.setColor(QPalette::Base, chosen);
  }
  target->setPalette(p);
  target->setAutoFillBackground(true);
}

void Window::setRange(int control, int low, int high) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  c->decl.low = low;
  c->decl.high = high;
  ++impl_->quiet_;
  if (auto* s = dynamic_cast<SpinBox*>(c->widget.data())) s->setLogicalRange(low, high);
  if (auto* p = qobject_cast<QProgressBar*>(c->widget)) p->setRange(low, high);
  --impl_->quiet_;
}

int Window::low(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return 0;
  if (auto* s = dynamic_cast<const SpinBox*>(c->widget.data())) return s->low();
  if (auto* p = qobject_cast<const QProgressBar*>(c->widget)) return p->minimum();
  return c->decl.low;
}

int Window::high(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return 0;
  if (auto* s = dynamic_cast<const SpinBox*>(c->widget.data())) return s->high();
  if (auto* p = qobject_cast<const QProgressBar*>(c->widget)) return p->maximum();
  return c->decl.high;
}

std::int64_t Window::value(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c || (!c->widget && c->decl.kind != Kind::Option)) return 0;
  switch (c->decl.kind) {
  case Kind::Check: return static_cast<QCheckBox*>(c->widget.data())->isChecked() ? 1 : 0;
  case Kind::Option: return c->group ? std::max(0, c->group->checkedId()) : 0;
  case Kind::Sheet: return static_cast<QTabWidget*>(c->widget.data())->currentIndex() + 1;
  case Kind::Spin: return static_cast<QSpinBox*>(c->widget.data())->value();
  case Kind::Progress: return static_cast<QProgressBar*>(c->widget.data())->value();
  case Kind::List: return c->row;
  default: return 0;
  }
}

void Window::setStatus(int zone, const QString& text) {
  if (zone >= 1 && zone <= static_cast<int>(impl_->zones_.size()))
    impl_->zones_[static_cast<std::size_t>(zone) - 1]->setText(text);
}

QString Window::status(int zone) const {
  if (zone >= 1 && zone <= static_cast<int>(impl_->zones_.size()))
    return impl_->zones_[static_cast<std::size_t>(zone) - 1]->text();
  return {};
}

void Window::setChecked(int control, bool checked) {
  ControlState* c = impl_->find(control);
  if (!c) return;
  ++impl_->quiet_;
  if (c->action && c->action->isCheckable()) c->action->setChecked(checked);
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) b->setChecked(checked);
  --impl_->quiet_;
}

bool Window::isChecked(int control) const {
  const ControlState* c = impl_->find(control);
  if (!c) return false;
  if (c->action) return c->action->isChecked();
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) return b->isChecked();
  return false;
}

void Window::alert(int key, int control) {
  std::vector<int>* alerts = impl_->open_ ? &impl_->windowAlerts_ : &layout_.alerts;
  if (control != 0) {
    ControlState* c = impl_->find(control);
    if (!c) return;
    alerts = &c->decl.alerts;
  }
  if (std::find(alerts->begin(), alerts->end(), key) == alerts->end()) alerts->push_back(key);
}

void Window::unalert(int key, int control) {
  std::vector<int>* alerts = impl_->open_ ? &impl_->windowAlerts_ : &layout_.alerts;
  if (control != 0) {
    ControlState* c = impl_->find(control);
    if (!c) return;
    alerts = &c->decl.alerts;
  }
  alerts->erase(std::remove(alerts->begin(), alerts->end(), key), alerts->end());
}

DialogUnits Window::units() const {
  if (impl_->top_) return impl_->units_;
  QFont f = QApplication::font();
  if (!layout_.font.face.isEmpty()) f.setFamily(layout_.font.face);
  if (layout_.font.size > 0) f.setPointSize(layout_.font.size);
  return DialogUnits(f);
}

QWidget* Window::widget(int control) const {
  if (control == 0) return impl_->top_;
  const ControlState* c = impl_->find(control);
  if (!c) return nullptr;
  if (c->menu) return c->menu;
  if (c->action) {
    const auto widgets = c->action->associatedObjects();
    for (QObject* o : widgets)
      if (auto* w = qobject_cast<QWidget*>(o)) return w;
    return nullptr;
  }
  return c->widget;
}

}  // namespace rt
