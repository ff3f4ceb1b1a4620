// The program's configuration: the site options' defaults, built once for
// the whole process. RenderSafeHtml(markdown) and RenderSafeHtmlReleasingInput
// render with it; tests and benchmarks take the engine's HTML before the
// sanitizer from it (Configuration::unsanitized). Internal.
#pragma once

#include "quorbel_markdown/configuration.h"

namespace quorbel {

// The configuration of default SiteOptions, built by the first call. Safe
// to use from many threads.
const Configuration& programConfiguration();

}  // namespace quorbel
