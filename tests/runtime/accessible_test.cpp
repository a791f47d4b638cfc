// What screen readers know a window's controls by: a field by the prompt before it (a drop-down
// list among them, which would otherwise be known by the value it shows), a menu by its text.

#include "frame/types.h"
#include "runtime/bind.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMenu>
#include <QWidget>

#include <vector>

namespace {

using rt::Kind;

// The texts of the controls that label w for assistive technology.
QStringList labelsOf(QWidget* w) {
  QStringList labels;
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  if (!i) return labels;
  for (const auto& [other, relation] : i->relations(QAccessible::Label))
    labels << other->text(QAccessible::Name);
  return labels;
}

TEST(AccessibleNames, FieldsAreLabelledByTheirPromptsAndMenusByTheirTexts) {
  frame::String<10> title, category;
  std::vector<QString> categories{"Drama", "Western"};
  rt::Window window(
    rt::Layout{.caption = "Names",
               .at = {-1, -1, 200, 80},
               .controls = {
                 {.kind = Kind::Menu, .number = 1, .text = "&File"},
                 {.kind = Kind::Item, .number = 2, .text = "E&xit", .parent = 1},
                 {.kind = Kind::Prompt, .number = 3, .text = "Title:", .at = {5, 5, 40, 10}},
                 {.kind = Kind::Entry, .number = 4, .at = {50, 5, 80, 12}, .use = rt::bind(title)},
                 {.kind = Kind::Prompt, .number = 5, .text = "Category:", .at = {5, 25, 40, 10}},
                 {.kind = Kind::Combo,
                  .number = 6,
                  .at = {50, 25, 80, 12},
                  .use = rt::bind(category),
                  .from = rt::listOf(categories, [](const QString& s) { return s; })},
                 // A prompt before a button labels nothing: the button has its own caption.
                 {.kind = Kind::Prompt, .number = 7, .text = "Then:", .at = {5, 45, 40, 10}},
                 {.kind = Kind::Button, .number = 8, .text = "&OK", .at = {50, 45, 40, 14}},
               }});
  window.open();
  EXPECT_EQ(labelsOf(window.widget(4)), QStringList{"Title:"});
  EXPECT_EQ(labelsOf(window.widget(6)), QStringList{"Category:"});
  EXPECT_EQ(labelsOf(window.widget(8)), QStringList{});
  // A prompt can be made the label of a control it does not stand before.
  window.setLabel(8, 7);
  EXPECT_EQ(labelsOf(window.widget(8)), QStringList{"Then:"});
  auto* menu = qobject_cast<QMenu*>(window.widget(1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->accessibleName(), "File");
  window.close();
}

}  // namespace
