// Ready-made policies.
#pragma once

#include <string>
#include <vector>

#include <quorbel_markdown/sanitizer/policy.h>
#include <quorbel_markdown/text/export.h>

namespace sanitizer {

// The whitelist for text that users write and others read: common text,
// heading, list, table, quotation, ruby and image markup, a few safe
// attributes, links to relative, mailto, http and https URLs only, and
// rel="nofollow" on every link. Builds a new policy on each call.
QUORBEL_MARKDOWN_API Policy UGCPolicy();

// UGCPolicy with links, images and quotations restricted to relative URLs
// and the given schemes instead of mailto, http and https.
QUORBEL_MARKDOWN_API Policy UGCPolicy(const std::vector<std::string>& urlSchemes);

}  // namespace sanitizer
