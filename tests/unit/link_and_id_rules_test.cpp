// The policy's rules for links and ids that a site chooses: rel tokens on
// every link and on links to hosts, id prefixes carried into in-page links,
// unique ids, and the hook that rewrites accepted URLs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sanitize_case.h"
#include "sanitizer/policies.h"
#include "sanitizer/policy.h"

namespace {

using sanitizer::Policy;
using sanitizer_test::expectSanitized;

// a with href, rel and target; area with href and rel; span and td with ids
// and headers; img with src; relative, http, https and mailto URLs.
Policy sitePolicy() {
  Policy p = sanitizer::NewPolicy();
  p.AllowAttrs({"href", "rel", "target"}).OnElements({"a"});
  p.AllowAttrs({"href", "rel"}).OnElements({"area"});
  p.AllowAttrs({"id"}).Globally();
  p.AllowAttrs({"headers"}).OnElements({"td"});
  p.AllowAttrs({"src"}).OnElements({"img"});
  p.AllowElements({"span", "table", "tr", "td"});
  p.AllowURLSchemes({"http", "https", "mailto"});
  p.AllowRelativeURLs(true);
  return p;
}

TEST(RelTokens, EveryLinkAndLinksToHosts) {
  Policy p = sitePolicy();
  p.RequireRelOnLinks({"ugc", "nofollow"});
  p.RequireRelOnFullyQualifiedLinks({"noopener", "nofollow"});
  expectSanitized(p, {
      // In the given order; a token asked for twice is written once.
      {"<a href=\"/x\">a</a>", "<a href=\"/x\" rel=\"ugc nofollow\">a</a>"},
      {"<a href=\"https://h/\">a</a>",
       "<a href=\"https://h/\" rel=\"ugc nofollow noopener\">a</a>"},
      {"<a href=\"mailto:m@h\">a</a>",
       "<a href=\"mailto:m@h\" rel=\"ugc nofollow\">a</a>"},
      // An existing rel gains what it lacks (a substring test, as for
      // nofollow), in place.
      {"<a rel=\"external\" href=\"//h/\">a</a>",
       "<a rel=\"external ugc nofollow noopener\" href=\"//h/\">a</a>"},
      {"<a rel=\"ugc-like nofollowing\" href=\"/x\">a</a>",
       "<a rel=\"ugc-like nofollowing\" href=\"/x\">a</a>"},
      // No href, no marking.
      {"<a rel=\"x\">a</a>", "<a rel=\"x\">a</a>"},
  });
}

TEST(RelTokens, NofollowFirstWhenRequiredToo) {
  Policy p = sitePolicy();
  p.RequireNoFollowOnLinks(true);
  p.RequireRelOnLinks({"ugc", "nofollow"});
  expectSanitized(p, {{"<a href=\"/x\">a</a>",
                       "<a href=\"/x\" rel=\"nofollow ugc\">a</a>"}});
}

TEST(RelTokens, TargetBlankStillComesLast) {
  Policy p = sitePolicy();
  p.AddTargetBlankToFullyQualifiedLinks(true);
  p.RequireRelOnFullyQualifiedLinks({"noopener", "noreferrer"});
  expectSanitized(p, {
      {"<a href=\"https://h/\">a</a>",
       "<a href=\"https://h/\" rel=\"noopener noreferrer\" target=\"_blank\">a</a>"},
      {"<a target=\"top\" href=\"https://h/\">a</a>",
       "<a target=\"_blank\" href=\"https://h/\" rel=\"noopener noreferrer\">a</a>"},
      {"<a href=\"/x\">a</a>", "<a href=\"/x\">a</a>"},
  });
}

TEST(IdPrefix, IdsAndTheReferencesToThem) {
  Policy p = sitePolicy();
  p.PrefixIds("user-content-");
  expectSanitized(p, {
      {"<span id=\"config\">x</span>", "<span id=\"user-content-config\">x</span>"},
      // Not prefixed twice.
      {"<span id=\"user-content-a\">x</span>", "<span id=\"user-content-a\">x</span>"},
      {"<a href=\"#top\">a</a>", "<a href=\"#user-content-top\">a</a>"},
      {"<a href=\"#user-content-top\">a</a>", "<a href=\"#user-content-top\">a</a>"},
      // Only in-page links: another page's fragment is its own.
      {"<a href=\"/page#top\">a</a>", "<a href=\"/page#top\">a</a>"},
      {"<area href=\"#m\">", "<area href=\"#user-content-m\">"},
      {"<img src=\"#i\">", "<img src=\"#i\">"},
      {"<table><tr><td headers=\" a  b\">x</td></tr></table>",
       "<table><tr><td headers=\" user-content-a  user-content-b\">x</td></tr></table>"},
      // Repeated ids are kept without unique ids.
      {"<span id=a>1</span><span id=a>2</span>",
       "<span id=\"user-content-a\">1</span><span id=\"user-content-a\">2</span>"},
  });
}

TEST(UniqueIds, TheFirstKeepsTheId) {
  Policy p = sitePolicy();
  p.PrefixIds("p-");
  p.RequireUniqueIds(true);
  expectSanitized(p, {
      {"<span id=a>1</span><span id=a>2</span><span id=p-a>3</span>",
       "<span id=\"p-a\">1</span><span>2</span><span>3</span>"},
      // An element that needs an attribute goes when its id was its only one.
      {"<span id=x>1</span><a id=x>2</a>", "<span id=\"p-x\">1</span>2"},
      // Each run starts afresh.
      {"<span id=a>1</span>", "<span id=\"p-a\">1</span>"},
  });
}

TEST(RewriteURLs, SeesAcceptedURLsAndCanDropThem) {
  Policy p = sitePolicy();
  std::vector<std::string> seen;
  p.RewriteURLs([&seen](std::string_view element, std::string_view attribute,
                        std::string& url) {
    seen.push_back(std::string(element) + " " + std::string(attribute) + " " + url);
    if (url.find("drop") != std::string::npos) return false;
    if (element == "img") url = "https://proxy/" + url;
    return true;
  });
  expectSanitized(p, {
      {"<img src=\"HTTP://h/a b\"><img src=\"http://h/a\"><img src=\"/drop\">",
       "<img src=\"https://proxy/http://h/a\">"},
      {"<a href=\"/x?drop\">a</a>", "a"},
  });
  // Rejected URLs never reach the hook; accepted ones arrive normalised.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "img src http://h/a", "img src /drop", "a href /x?drop"}));
}

TEST(UGCPolicyWithSchemes, OnlyTheGivenSchemes) {
  const Policy p = sanitizer::UGCPolicy({"https", "TEL"});
  expectSanitized(p, {
      {"<a href=\"tel:+1555\">t</a>", "<a href=\"tel:+1555\" rel=\"nofollow\">t</a>"},
      {"<a href=\"http://h/\">t</a>", "t"},
      {"<a href=\"mailto:m@h\">t</a>", "t"},
      {"<img src=\"http://h/i.png\" alt=\"i\">", "<img alt=\"i\">"},
      {"<a href=\"/rel\">t</a>", "<a href=\"/rel\" rel=\"nofollow\">t</a>"},
  });
}

}  // namespace
