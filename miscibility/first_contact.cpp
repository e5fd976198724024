/*
 * Scans mixtures from lean to pure gas through a replaceable flash pointer and returns at the
 * first split. Only a scan without one reaches the message box, whose reply then decides proceed.
 */
#include "miscibility/first_contact.h"

#include "miscibility/flash_call.h"
#include "platform/gui_kit.h"

namespace varnok {

namespace {

constexpr int kMixtures = 100;
// A component absent from both fluids enters at 1e-25 instead of zero, too little to shift the
// sum.
constexpr double kTrace = 1e-25;  // every component takes part in every flash
constexpr int kReplyYes = 6;

}  // namespace

first_contact_flash_call first_contact_flash = &view_pt_flash;

void first_contact_screen(int nc, const CompVec& oil, const CompVec& gas, double t, double p,
                          int& proceed) {
  proceed = 0;
  CompVec z, x, y;
  for (int i = 1; i <= kMixtures; ++i) {
    const double f = i * 0.01;  // from i, not by repeated addition
    for (int k = 1; k <= nc; ++k) z(k) = (1.0 - f) * oil(k) + kTrace + f * gas(k);
    double beta = 0.0, z_x = 0.0, z_y = 0.0;
    int flag = 0, mode = 0;
    first_contact_flash(t, p, z.head(nc), x.head(nc), y.head(nc), beta, z_x, z_y, flag, mode);
    if (flag == 1) {
      proceed = 1;
      return;
    }
  }
  // Zero is not Yes, so a reply left unset keeps proceed at 0.
  int reply = 0;
  GUIMSG("First contact miscible !",
         "A quick screening indicates that the displacement is first contact miscible| Do you "
         "wish to continue ?",
         BOX_ICON_QUESTION, 3, reply);
  if (reply == kReplyYes) proceed = 1;
}

}  // namespace varnok
