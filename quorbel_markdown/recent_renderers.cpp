// The renderers of the option sets used last, most recent first.
#include <quorbel_markdown/recent_renderers.h>

#include <algorithm>

#include <quorbel_markdown/site_options.h>

namespace quorbel {

SafeHtmlRenderer RecentRenderers::Get(const OptionValues& values) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == values) {
      std::rotate(entries_.begin(), it, it + 1);
      return entries_.front().second;
    }
  }
  SiteOptions options;
  const auto catalogue = OptionCatalogue();
  for (const auto& [index, text] : values) {
    if (index >= catalogue.size()) {
      throw OptionError(OptionError::Kind::UnknownName,
                        "no option has index " + std::to_string(index));
    }
    SetOption(options, catalogue[index].name, text);
  }
  SafeHtmlRenderer built(options);  // checks the options as a whole
  if (entries_.size() == kKept) entries_.pop_back();
  entries_.emplace(entries_.begin(), values, built);
  return built;
}

}  // namespace quorbel
