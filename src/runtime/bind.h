#pragma once
// Bindings and list views for the record field types and the working lists of the frame:
//
//   .use = rt::bind(MOV.TITLE)          // String<100>: a text of 100 bytes
//   .use = rt::bind(MOV.VALUE)          // Decimal<7,2>: an amount in hundredths
//   .use = rt::bind(LISTBYSTARS)        // BYTE: a number 0..255 (layout.h)
//   .from = rt::listOf(CATEGORYQUEUE, &frame::CategoryRow::CATEGORY)

#include "frame/lists.h"
#include "frame/types.h"
#include "runtime/layout.h"

namespace rt {

template <std::size_t N>
Binding bind(frame::String<N>& variable) {
  return Binding::text([&variable] { return std::string(variable.view()); },
                       [&variable](std::string_view b) { variable.assign(b); }, N);
}

inline Binding bind(frame::StringRef variable) {
  return Binding::text([variable] { return std::string(variable.view()); },
                       [variable](std::string_view b) { variable.assign(b); }, variable.size());
}

template <int Digits, int Places>
Binding bind(frame::Decimal<Digits, Places>& variable) {
  static_assert(Places == 2, "controls show decimals with two places");
  return Binding::hundredths([&variable] { return variable.scaled(); },
                             [&variable](std::int64_t v) { variable.setScaled(v); },
                             frame::Decimal<Digits, Places>::limit - 1);
}

// A view of a working list showing one field of its rows. The list control follows the list's
// changes by itself (it is told of them), and a refresh of the control also re-reads it.
template <class Row, class Field>
ListSource listOf(frame::WorkingList<Row>& list, Field Row::*field) {
  ListSource source;
  source.rows = [&list] { return static_cast<int>(list.records()); };
  source.text = [&list, field](int row, int) {
    return displayText((list.at(static_cast<std::size_t>(row) + 1).*field).view());
  };
  source.observed = &list;
  source.shown = [] { return 0; };  // always the same field of the rows
  return source;
}

// The active list's shown column (ACTQUEUE with ACT.SORTKEY), as the catalogue window's list
// shows it. It follows the active list: after ACT is pointed at another list, a refresh of the
// control shows that list (until then, rows beyond the new list's end show blank).
inline ListSource listOf(frame::ActiveList& active) {
  ListSource source;
  source.rows = [&active] {
    return active.ACTQUEUE ? static_cast<int>(active.ACTQUEUE->records()) : 0;
  };
  source.text = [&active](int row, int) {
    if (!active.ACTQUEUE || row < 0 || static_cast<std::size_t>(row) >= active.ACTQUEUE->records())
      return QString();
    return fromBytes(active.shownKey(static_cast<std::size_t>(row) + 1));
  };
  source.observedNow = [&active] { return active.ACTQUEUE; };
  source.shown = [&active] { return static_cast<int>(active.column()); };
  return source;
}

}  // namespace rt
