// The configuration of default options, built once and never destroyed.
#include "quorbel_markdown/program_configuration.h"

namespace quorbel {

// A built configuration is only read, by any number of threads at once;
// building it once saves every later document the work. It is never
// destroyed: taking its tables apart at exit would cost a process that
// converts one post about a tenth of its run, and the memory goes with
// the process anyway.
const Configuration& programConfiguration() {
  static const Configuration* const config = new Configuration{SiteOptions()};
  return *config;
}

}  // namespace quorbel
