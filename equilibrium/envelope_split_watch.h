// The watch over an envelope line's course that marks the stretches where
// the line runs off the phase boundary, and the plain line's side test it
// asks.
#pragma once

#include <array>
#include <vector>

#include "equilibrium/envelope_work.h"

namespace varnok {

// Where a line runs off the phase boundary, the feed splitting into two
// phases on both sides of it (a three-phase pocket, a second liquid's
// region), the line is traced on and the points of that stretch are marked
// and keep no label. The feed is tested only where the line's own course
// says a stretch may begin (at a turn of a kind the line has made before,
// or at every turn and at its last point where the line asks, or where a
// line's own sign that the feed may split rises) and, inside a stretch,
// every few points and at the line's end; the first and the last point of
// the stretch are then found by stepping out from a point in it and
// halving between the last two points stepped to, steered by the line's
// cheap guesses and settled by the test at the two neighbours it ends on.
// A verdict is taken once at a state. The stepping asks judge after each
// interval and finish at the line's end; verdict is the full test of a
// stored point.
struct envelope_split_watch {
  std::vector<int>* marks = nullptr;  // 1..stored: 1 in a stretch
  int last_on = 0;                    // last point judged on the boundary (0 none)
  int last_split = 0;                 // last point judged in the stretch the line is in
  bool inside = false;                // the line is in such a stretch
  int next_check = 0;                 // inside: the point tested next
  int judged = 0;                     // the last point tested
  bool judged_first = false;          // the first point has been tested
  std::array<bool, 5> turned{};       // the kinds of turn the line has made
  int lost = 0;          // the last point guessed not split where the guess lost its trial, or 0
  int signed_to = 0;     // the last point whose sign (may_split) is known
  bool sign_on = false;  // the sign at that point, or inside a stretch
  int sign_due = 0;      // while the sign holds outside a stretch, the point tested next

  // The verdicts found so far, by point, and the points stored when each
  // was found: a point's test steps across the chord through its
  // neighbours, so the last point's verdict holds only until the next is
  // stored. kNotTested where not found; a split found by the screened test
  // is one the full test finds too.
  static constexpr int kNotTested = -2;
  struct known_verdict {
    int stored = 0;
    int full = kNotTested, screened = kNotTested;
  };
  std::vector<known_verdict> known;

  // Point j's entry, emptied where it no longer holds.
  known_verdict& entry(const envelope_line_hooks& line, int j);
  static int verdict_of(envelope_line_hooks::boundary b);
  // Whether stored point j lies where the feed splits on both sides of the
  // line (any phase, by the test how); 0 on the boundary or stable on both
  // sides, 1 split, -1 not known. The full verdict, where known, answers
  // every test.
  int verdict(const envelope_trace_state& st, const envelope_line_hooks& line, int j,
              envelope_line_hooks::side_test how = envelope_line_hooks::side_test::full);
  // The first point after the line's first found on the boundary (or
  // stable on both sides), 0 if none.
  int first_on(const envelope_line_hooks& line);
  // The line's guess at the verdict, where it has one (a verdict known is
  // the best guess).
  int guess(const envelope_trace_state& st, const envelope_line_hooks& line, int j);
  // The test of point j, the last guessed not split: where that guess lost
  // the trial it followed, the screened test first, which may find the
  // deeper minimum the trial did not follow; a split it finds stands for
  // the full test's.
  int settle(const envelope_trace_state& st, const envelope_line_hooks& line, int j);
  // Narrows good (a point on the boundary, or one past the line's ends)
  // and bad (a point in the stretch), both judged, to neighbours: halving
  // by the line's guesses, then the pair found tested; where a test
  // disagrees with its guess, halving by tests from there.
  void narrow(const envelope_trace_state& st, const envelope_line_hooks& line, int& good, int& bad);
  // From bad toward good, points 1, 2, then kSplitStride away judged by
  // split (1 where split) until one is not split: good and bad become the
  // last two.
  template <class Judge>
  static void step_out(int& good, int& bad, Judge split);
  // A stretch's end from its split side: from bad (a point in the stretch)
  // toward good (a point not in it, or one past the line's ends), stepped
  // out to the first point not split, then narrowed between the last two.
  // So each stretch is found from its own point, and the boundary between
  // two stretches stays boundary. The steps and the halving go by the
  // line's guesses and the test settles the two neighbours they end on;
  // where a point guessed not split is, the guesses go on from it, and
  // after kGuidedTries such the steps are tested.
  void approach(const envelope_trace_state& st, const envelope_line_hooks& line, int& good,
                int& bad);
  void mark(envelope_line_hooks& line, int from, int to);
  // Point j tested (by the test how); the stretch's ends found between it
  // and the last verdict.
  void decide(const envelope_trace_state& st, envelope_line_hooks& line, int j,
              envelope_line_hooks::side_test how = envelope_line_hooks::side_test::full);
  // After the points stored since `before`: tested where the line turns
  // (a turn of a kind made before, a minimum of T or P, or every turn), or,
  // inside a stretch, where its stride is due. A line around its envelope
  // turns at a maximum of each; a minimum on the way is a fold, where the
  // line may have run on past the place another phase takes the boundary
  // over (the loop of a swallowtail).
  void judge(const envelope_trace_state& st, envelope_line_hooks& line, int before, bool every,
             bool signed_line);
  // Outside a stretch, on a line with a sign that the feed may split:
  // where the sign rises, the point is tested as at a turn (the turn at,
  // where before it, first), and while it holds and the test finds no
  // stretch, every kSplitStride points: the sign may rise a little before
  // the stretch begins. A stretch from the line's first point is found at
  // its end.
  void judge_by_sign(const envelope_trace_state& st, envelope_line_hooks& line, int at);
  // At the line's end its last point is tested, inside a stretch, on a
  // line tested at every turn or on one that ended short (a stretch may run
  // on to it: a line ends on a root that is not its stable one, or where no
  // point converges, inside such a stretch, past turns not tested). Every
  // line is tested at the colder of its two ends: a second liquid's region
  // may hold it there from its start pressure without a turn, and the
  // Wilson trials alone do not see the second liquid. Where
  // nothing else calls for a test there, the test is the screened one: a
  // second liquid from a cold start pressure is a distinct phase, which
  // the screening shows; the ends of a stretch it finds are then sought by
  // the full test.
  void finish(const envelope_trace_state& st, envelope_line_hooks& line, bool every,
              bool ended_short);
  // Between two points on the boundary, from and to, the line's turns not
  // yet tested: where one lies in a stretch, its ends are found between it
  // and the points on the boundary on either side.
  void stretches_at_turns(const envelope_trace_state& st, envelope_line_hooks& line, int from,
                          int to);
};

}  // namespace varnok
