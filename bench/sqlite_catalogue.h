/*
 * Supplies only SQL text: a column list to be wrapped in a CREATE TABLE statement, and complete
 * CREATE INDEX statements that run as they stand. The table must be named films and exist before
 * the indexes are made, because they refer to it and to its columns by name. A partial index drops
 * a row only when all the columns its WHERE tests are blank or zero: with value 0 and title
 * 'Night' a row is in k22, with value 0 and an empty title it is not. SQLite uses such an index
 * only for queries whose own conditions imply that WHERE.
 */
#pragma once
// The catalogue as an SQLite table, for the benchmarks that set SQLite beside the engine: the
// 31 columns in the order of the catalogue's fields (and of a comma-separated line), and the 20
// keys that have components as indexes.

namespace bench {

// The order matters to an INSERT that names no columns: title is value 1, value is 8, contents 30
// and cast 31. No column is a key or unique, so duplicate entries are accepted. INTEGER columns
// turn numeric text into numbers, but an empty string stays text and counts as different from 0,
// so a blank deleted or value has to be stored as 0 to stay out of the tests in k2 and k22.
inline const char* const kColumns =
  "title TEXT, category TEXT, star1 TEXT, review TEXT, star2 TEXT, length TEXT, star3 TEXT,"
  " value INTEGER, location TEXT, copydate TEXT, condition TEXT, custom1 TEXT, producer TEXT,"
  " custom2 TEXT, director TEXT, rating TEXT, lentto TEXT, datelent TEXT, graphicfile TEXT,"
  " deleted INTEGER, createddate INTEGER, createdtime INTEGER, changeddate INTEGER,"
  " changedtime INTEGER, starkey TEXT, star2key TEXT, star3key TEXT, titlekey TEXT,"
  " listbystars INTEGER, contents TEXT, cast TEXT";

// The 20 keys with components. Text components ignore case; keys that leave blank values out
// are partial indexes.
inline const char* const kIndexes[] = {
  "CREATE INDEX k1 ON films(createddate, createdtime, deleted)",
  "CREATE INDEX k2 ON films(deleted) WHERE deleted <> 0",
  "CREATE INDEX k4 ON films(lentto COLLATE NOCASE, datelent COLLATE NOCASE) WHERE lentto <> '' OR "
  "datelent <> ''",
  "CREATE INDEX k5 ON films(datelent COLLATE NOCASE, lentto COLLATE NOCASE) WHERE lentto <> '' OR "
  "datelent <> ''",
  "CREATE INDEX k7 ON films(title COLLATE NOCASE, category COLLATE NOCASE, star1 COLLATE NOCASE) "
  "WHERE title <> '' OR category <> '' OR star1 <> ''",
  "CREATE INDEX k8 ON films(star1 COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE) "
  "WHERE title <> '' OR category <> '' OR star1 <> ''",
  "CREATE INDEX k9 ON films(star2 COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE) "
  "WHERE title <> '' OR category <> '' OR star2 <> ''",
  "CREATE INDEX k10 ON films(star3 COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE) "
  "WHERE title <> '' OR category <> '' OR star3 <> ''",
  "CREATE INDEX k11 ON films(copydate COLLATE NOCASE, title COLLATE NOCASE) WHERE copydate <> '' "
  "OR title <> ''",
  "CREATE INDEX k12 ON films(category COLLATE NOCASE, title COLLATE NOCASE) WHERE category <> '' "
  "OR title <> ''",
  "CREATE INDEX k13 ON films(review COLLATE NOCASE, title COLLATE NOCASE) WHERE review <> '' OR "
  "title <> ''",
  "CREATE INDEX k14 ON films(custom2 COLLATE NOCASE, title COLLATE NOCASE) WHERE custom2 <> '' OR "
  "title <> ''",
  "CREATE INDEX k15 ON films(length COLLATE NOCASE, title COLLATE NOCASE) WHERE length <> '' OR "
  "title <> ''",
  "CREATE INDEX k16 ON films(producer COLLATE NOCASE, title COLLATE NOCASE) WHERE producer <> '' "
  "OR title <> ''",
  "CREATE INDEX k17 ON films(condition COLLATE NOCASE, title COLLATE NOCASE) WHERE condition <> '' "
  "OR title <> ''",
  "CREATE INDEX k18 ON films(location COLLATE NOCASE, title COLLATE NOCASE) WHERE location <> '' "
  "OR title <> ''",
  "CREATE INDEX k19 ON films(custom1 COLLATE NOCASE, title COLLATE NOCASE) WHERE custom1 <> '' OR "
  "title <> ''",
  "CREATE INDEX k20 ON films(director COLLATE NOCASE, title COLLATE NOCASE) WHERE director <> '' "
  "OR title <> ''",
  "CREATE INDEX k21 ON films(rating COLLATE NOCASE, title COLLATE NOCASE) WHERE rating <> '' OR "
  "title <> ''",
  "CREATE INDEX k22 ON films(value, title COLLATE NOCASE) WHERE value <> 0 OR title <> ''",
};

}  // namespace bench
