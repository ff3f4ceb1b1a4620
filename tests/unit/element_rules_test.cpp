// The table of element rules answers exactly as the policy's own tables,
// for names met once or many times, names that share a slot, and long
// names; and keeps answering so as the policy grows, is copied or is
// assigned.
#include "sanitizer/element_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sanitizer/policies.h"
#include "sanitizer/policy.h"

namespace {

using sanitizer::elementRules;
using sanitizer::elementRulesCache;
using sanitizer::Policy;

void expectPolicyAnswer(const Policy& p, const elementRules& got,
                        const std::string& name) {
  auto element = p.elsAndAttrs().find(name);
  EXPECT_EQ(element == p.elsAndAttrs().end() ? nullptr : &element->second,
            got.attrs)
      << name;
  EXPECT_EQ(p.setOfElementsWithoutAttrs().contains(name), got.withoutAttrs)
      << name;
  EXPECT_EQ(p.setOfElementsToSkipContent().contains(name), got.skipContent)
      << name;
}

TEST(ElementRules, AnswerAsThePolicyDoes) {
  const Policy p = sanitizer::UGCPolicy();
  std::vector<std::string> names = {
      "p",      "a",      "br",     "code",    "pre",   "script", "style",
      "object", "iframe", "li",     "td",      "x",     "textarea",
      "h1",     "h2",     "h3",     "blink",   "img",   "div",    "span"};
  // Every two-letter name: many of them share a slot with each other.
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b : {'1', 'a', 'd', 'h', 'l', 'r'}) names.push_back({a, b});
  }
  names.push_back(std::string(32, 'q'));  // the longest name kept
  names.push_back(std::string(33, 'q'));  // too long to keep
  names.push_back("script" + std::string(40, 'x'));

  elementRulesCache cache(p);
  // Three rounds, so that each name is met fresh, again after others have
  // taken its slot, and right after itself.
  for (int round = 0; round < 3; ++round) {
    for (const std::string& name : names) {
      expectPolicyAnswer(p, cache.of(name), name);
      expectPolicyAnswer(p, cache.of(name), name);
    }
  }
}

TEST(ElementRules, FollowThePolicyThroughGrowthCopyAndAssignment) {
  Policy p = sanitizer::NewPolicy();
  p.AllowElements({"b"});
  const std::vector<std::string> names = {"b",      "blink", "marquee", "p",
                                          "script", "q",     "span"};
  auto expectAll = [&names](const Policy& policy) {
    const elementRulesCache cache(policy);
    for (const std::string& name : names) {
      expectPolicyAnswer(policy, cache.of(name), name);
    }
  };
  expectAll(p);
  EXPECT_EQ(p.Sanitize("<span>x</span><b>y</b>"), "x<b>y</b>");

  // Names added after a run are seen by the next one, however added.
  p.AllowElements({"blink", "span"});
  expectAll(p);
  EXPECT_EQ(p.Sanitize("<span>x</span><b>y</b>"), "<span>x</span><b>y</b>");
  p.AllowAttrs({"title"}).OnElements({"marquee"});
  expectAll(p);
  EXPECT_EQ(p.Sanitize("<marquee title=t>x</marquee>"),
            "<marquee title=\"t\">x</marquee>");

  // A copy answers from its own tables, also once the original is gone.
  auto original = std::make_unique<Policy>(p);
  Policy copy = *original;
  expectAll(*original);
  original.reset();
  expectAll(copy);
  copy.AllowElements({"q"});
  expectAll(copy);
  EXPECT_EQ(copy.Sanitize("<q>x</q>"), "<q>x</q>");
  EXPECT_EQ(p.Sanitize("<q>x</q>"), "x");

  // Assigned another policy, it answers as that one.
  copy = sanitizer::NewPolicy();
  expectAll(copy);
  EXPECT_EQ(copy.Sanitize("<b>x</b>"), "x");
}

}  // namespace
