// What the E300 keyword readers share: value conversion, the lookup of a
// reader's keyword and the checks of its first record. Used only by the
// import's own sources.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "project/e300_deck.h"
#include "project/e300_import.h"

namespace varnok::e300_read {

inline constexpr long long kMaxTableRows = 10000;  // rows of a composition table

// 0, -1 (not a number) or kE300NonFinite.
int to_real(const std::string& text, double& v);
// "2 components", "1 component".
std::string plural(long long n, const char* one, const char* many);
// "twice", "3 times".
std::string times_word(int times);
// Sets rec.problem and answers kE300Refused.
int refuse(e300_fluid& rec, std::string why);
// The keyword of a reader, the deck's last one where it is given more than
// once, said in rec.notes.
const e300_keyword* lookup(const e300_deck& deck, std::initializer_list<std::string_view> variants,
                           e300_fluid& rec);
// The first record of a keyword, checked as a whole: 0, -1 or kE300Refused;
// `tables` records may follow (equation-of-state regions).
int first_record(const e300_keyword& kw, int tables, e300_fluid& rec);
// The values of a record as reals; a null gives NaN. 0, -1 or kE300NonFinite.
int record_reals(const e300_record& r, std::vector<double>& v);
// OMEGAA and OMEGAB, which the program's equation (rec.eos_code) does not
// take: named in rec.notes where they depart from its constants beyond
// their written digits, or cannot be read.
void note_e300_omegas(const e300_deck& deck, e300_fluid& rec);

}  // namespace varnok::e300_read
