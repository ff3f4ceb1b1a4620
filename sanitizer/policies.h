// Ready-made policies.
#pragma once

#include "quorbel_markdown/export.h"
#include "sanitizer/policy.h"

namespace sanitizer {

// The whitelist for text that users write and others read: common text,
// heading, list, table, quotation, ruby and image markup, a few safe
// attributes, links to relative, mailto, http and https URLs only, and
// rel="nofollow" on every link. Builds a new policy on each call.
QUORBEL_MARKDOWN_API Policy UGCPolicy();

}  // namespace sanitizer
