// Work arrays of the tasks: taken for one request, given back at its end.
#include "stores/task_stores.h"

#include <new>
#include <utility>

#include "stores/command_codes.h"

namespace varnok {

envelope_result_record envelope_result;
sat_envelope_record sat_envelope_work;
flash_result_record flash_result;
bubble_result_record bubble_result;
dew_result_record dew_result;
swelling_result_record swelling_result;
mmp_result_record mmp_result;
mme_result_record mme_result;
dispersion_result_record dispersion_result;
slimtube_result_record slimtube_result;
DynVec<double> multiphase_work;

namespace {

constexpr int kSatPressures = 2 * (kTaskPoints / 2 + 1);

// An existing array keeps its memory; a fresh one starts with init.
template <class T>
void take(DynVec<T>& v, std::ptrdiff_t n, const T& init, bool reset) {
  if (v.size() != n)
    v.resize(n, init);
  else if (reset)
    v.fill(init);
}

template <class T>
void take(DynMat<T>& m, std::ptrdiff_t rows, std::ptrdiff_t cols, const T& init) {
  if (m.rows() != rows || m.cols() != cols)
    m.resize(rows, cols, init);
  else
    m.fill(init);
}

void release_code(int code) {
  switch (code) {
    case kTaskEnvelope: {
      envelope_result_record& e = envelope_result;
      e.env_npts.clear();
      e.env_t.clear();
      e.env_p.clear();
      e.env_label.clear();
      e.env_split.clear();
      e.env_comp.clear();
      e.hyd_t.clear();
      e.hyd_p.clear();
      break;
    }
    case kTaskBubblePoint:
    case kTaskDewPoint: {
      sat_envelope_record& s = sat_envelope_work;
      s.sat_env_t.clear();
      s.sat_env_p.clear();
      s.sat_env_label.clear();
      s.sat_env_comp.clear();
      break;
    }
    case kTaskSwelling:
      swelling_result.swell_gas_frac.clear();
      swelling_result.swell_psat.clear();
      swelling_result.swell_vsat.clear();
      swelling_result.swell_label.clear();
      break;
    case kTaskMme:
      mme_result.mme_enrichment.clear();
      mme_result.mme_mmp.clear();
      mme_result.mme_mass_frac.clear();
      break;
    default:
      break;
  }
}

}  // namespace

void allocate_task(int code) {
  try {
    switch (code) {
      case kTaskEnvelope: {
        // Every scalar back to its default in one place; the arrays keep
        // their memory (the counts and the hydrate curve are not set).
        envelope_result_record& e = envelope_result;
        envelope_result_record fresh;
        fresh.env_npts = std::move(e.env_npts);
        fresh.env_t = std::move(e.env_t);
        fresh.env_p = std::move(e.env_p);
        fresh.env_label = std::move(e.env_label);
        fresh.env_split = std::move(e.env_split);
        fresh.env_comp = std::move(e.env_comp);
        fresh.hyd_t = std::move(e.hyd_t);
        fresh.hyd_p = std::move(e.hyd_p);
        e = std::move(fresh);
        take(e.env_npts, kEnvelopeLines, 0, false);
        take(e.env_t, kTaskPoints, kEnvelopeLines, 0.0);
        take(e.env_p, kTaskPoints, kEnvelopeLines, 0.0);
        take(e.env_label, kTaskPoints, kEnvelopeLines, std::string());
        take(e.env_split, kTaskPoints, kEnvelopeLines, 0);
        take(e.env_comp, MAXNC, kTaskPoints, 0.0);
        take(e.hyd_t, kTaskPoints, 0.0, false);
        take(e.hyd_p, kTaskPoints, 0.0, false);
        break;
      }
      case kTaskBubblePoint:
      case kTaskDewPoint: {
        sat_envelope_record& s = sat_envelope_work;
        take(s.sat_env_t, kTaskPoints, 0.0, false);
        take(s.sat_env_p, kSatPressures, 0.0, false);
        take(s.sat_env_label, kTaskPoints, std::string(), true);
        take(s.sat_env_comp, MAXNC, kTaskPoints, 0.0);
        bubble_result.bub_t = bubble_result.bub_p = 0.0;
        dew_result.dew_t = dew_result.dew_p = 0.0;
        break;
      }
      case kTaskSwelling: {
        swelling_result_record& w = swelling_result;
        take(w.swell_gas_frac, kTaskPoints, 0.0, true);
        take(w.swell_psat, kTaskPoints, 0.0, true);
        take(w.swell_vsat, kTaskPoints, 0.0, true);
        take(w.swell_label, kTaskPoints, std::string(), true);
        break;
      }
      case kTaskMme: {
        mme_result_record& m = mme_result;
        take(m.mme_enrichment, kTaskPoints, 0.0, true);
        take(m.mme_mmp, kTaskPoints, 0.0, true);
        take(m.mme_mass_frac, kTaskPoints, 0.0, true);
        break;
      }
      default:
        break;
    }
  } catch (const std::bad_alloc&) {
    // Without memory the code has no arrays; the runner tests for them.
    release_code(code);
  }
}

void deallocate_task(int code) { release_code(code); }

bool task_arrays_allocated(int code) {
  switch (code) {
    case kTaskEnvelope:
      return !envelope_result.env_npts.empty() && !envelope_result.env_t.empty() &&
             !envelope_result.env_p.empty() && !envelope_result.env_label.empty() &&
             !envelope_result.env_split.empty() && !envelope_result.env_comp.empty() && !envelope_result.hyd_t.empty() &&
             !envelope_result.hyd_p.empty();
    case kTaskBubblePoint:
    case kTaskDewPoint:
      return !sat_envelope_work.sat_env_t.empty() && !sat_envelope_work.sat_env_p.empty() &&
             !sat_envelope_work.sat_env_label.empty() && !sat_envelope_work.sat_env_comp.empty();
    case kTaskSwelling:
      return !swelling_result.swell_gas_frac.empty() && !swelling_result.swell_psat.empty() &&
             !swelling_result.swell_vsat.empty() && !swelling_result.swell_label.empty();
    case kTaskMme:
      return !mme_result.mme_enrichment.empty() && !mme_result.mme_mmp.empty() &&
             !mme_result.mme_mass_frac.empty();
    default:
      return true;
  }
}

}  // namespace varnok
