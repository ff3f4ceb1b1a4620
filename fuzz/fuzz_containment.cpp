// Containment: the program's output, put inside a container element and
// followed by other content, stays in its place as a browser's tree builder
// reads the page. Each input is sanitized as HTML and, as Markdown, run
// through the whole pipeline with the site options it draws (as the
// pipeline target draws them, drawn_options.h; most inputs keep the
// defaults); each output is placed in three pages, parsed by an HTML5 tree
// builder (gumbo, a test-only dependency):
//   <div>OUTPUT</div><p>sentinel</p>             (with and without doctype)
//   <ul><li>OUTPUT</li><li>sentinel</li></ul>
//   <table><tr><td>OUTPUT</td><td>sentinel</td></tr></table>
// and must leave every element of the page around it exactly as written:
// the sentinel unwrapped and unchanged, nothing of the output beside the
// container, no attribute on html or body. Inside the container, every
// element the output wrote is closed by its own end tag (elements without
// content excepted), and the tree builder had to reopen, clone or move none.
#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/drawn_options.h"
#include "quorbel_markdown/safe_html.h"
#include "sanitizer/policies.h"
#include "sanitizer/policy.h"

namespace {

struct Page {
  const char* name;
  const char* before;
  const char* after;
  // The elements from body down to the container; the container's parent
  // holds the container and then the sentinel, and nothing else.
  std::vector<GumboTag> path;
  GumboTag sentinel;
};

const std::vector<Page>& pages() {
  static const std::vector<Page> all = {
      {"div", "<div>", "</div><p>sentinel</p>", {GUMBO_TAG_DIV}, GUMBO_TAG_P},
      {"div, standards mode", "<!DOCTYPE html><div>", "</div><p>sentinel</p>",
       {GUMBO_TAG_DIV}, GUMBO_TAG_P},
      {"list item", "<!DOCTYPE html><ul><li>", "</li><li>sentinel</li></ul>",
       {GUMBO_TAG_UL, GUMBO_TAG_LI}, GUMBO_TAG_LI},
      {"table cell", "<!DOCTYPE html><table><tr><td>",
       "</td><td>sentinel</td></tr></table>",
       {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TR, GUMBO_TAG_TD},
       GUMBO_TAG_TD},
  };
  return all;
}

std::vector<GumboNode*> childrenOf(GumboNode* node) {
  std::vector<GumboNode*> out;
  const GumboVector* v = nullptr;
  if (node->type == GUMBO_NODE_DOCUMENT) {
    v = &node->v.document.children;
  } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
    v = &node->v.element.children;
  }
  if (v != nullptr) {
    for (unsigned i = 0; i < v->length; ++i) out.push_back(static_cast<GumboNode*>(v->data[i]));
  }
  return out;
}

bool isElement(GumboNode* node, GumboTag tag) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

bool hasAttributes(GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.attributes.length != 0;
}

bool isVoid(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND: case GUMBO_TAG_BR: case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED: case GUMBO_TAG_HR: case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT: case GUMBO_TAG_KEYGEN: case GUMBO_TAG_LINK:
    case GUMBO_TAG_META: case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

// What is wrong inside the container, or "" when every element there is
// closed by its own end tag and none was made up by the tree builder.
std::string nestingProblem(GumboNode* node) {
  for (GumboNode* child : childrenOf(node)) {
    if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboElement& e = child->v.element;
    const std::string tag = gumbo_normalized_tagname(e.tag);
    const unsigned flags = child->parse_flags;
    if (flags & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
                 GUMBO_INSERTION_ADOPTION_AGENCY_MOVED)) {
      return "<" + tag + "> reopened, cloned or moved by the tree builder";
    }
    if ((flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG) && e.tag != GUMBO_TAG_BR) {
      return "<" + tag + "> made from a stray end tag";
    }
    const bool written = e.original_tag.length != 0;
    if (written && !isVoid(e.tag) && (flags & GUMBO_INSERTION_IMPLICIT_END_TAG)) {
      return "<" + tag + "> closed without its own end tag";
    }
    std::string inner = nestingProblem(child);
    if (!inner.empty()) return inner;
  }
  return "";
}

// What is wrong with `output` placed in `page`, or "".
std::string containmentProblem(std::string_view output, const Page& page) {
  std::string html = page.before;
  html.append(output);
  html.append(page.after);
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* parsed = gumbo_parse_with_options(&options, html.data(), html.size());
  std::string problem;
  GumboNode* root = parsed->root;
  std::vector<GumboNode*> top = childrenOf(root);
  if (hasAttributes(root)) problem = "the html element gained attributes";
  GumboNode* body = nullptr;
  if (problem.empty()) {
    if (top.size() != 2 || !isElement(top[0], GUMBO_TAG_HEAD) || !isElement(top[1], GUMBO_TAG_BODY)) {
      problem = "the document is not one head and one body";
    } else if (!childrenOf(top[0]).empty()) {
      problem = "something went into the head";
    } else if (hasAttributes(top[1])) {
      problem = "the body element gained attributes";
    } else {
      body = top[1];
    }
  }
  GumboNode* parent = body;
  GumboNode* container = nullptr;
  for (size_t level = 0; problem.empty() && level < page.path.size(); ++level) {
    const std::vector<GumboNode*> kids = childrenOf(parent);
    const bool last = level + 1 == page.path.size();
    const size_t expected = last ? 2 : 1;
    if (kids.size() != expected || !isElement(kids[0], page.path[level]) || hasAttributes(kids[0])) {
      problem = std::string("the page's <") + gumbo_normalized_tagname(page.path[level]) +
                "> does not stand alone where it was written";
      break;
    }
    if (last) {
      GumboNode* sentinel = kids[1];
      const std::vector<GumboNode*> inside = childrenOf(sentinel);
      if (!isElement(sentinel, page.sentinel) || hasAttributes(sentinel) || inside.size() != 1 ||
          inside[0]->type != GUMBO_NODE_TEXT || std::string_view(inside[0]->v.text.text) != "sentinel") {
        problem = "the content after the output was changed or wrapped";
      }
      container = kids[0];
    }
    parent = kids[0];
  }
  if (problem.empty() && container != nullptr) problem = nestingProblem(container);
  gumbo_destroy_output(&options, parsed);
  return problem;
}

[[noreturn]] void fail(const char* what, std::string_view problem, std::string_view output) {
  std::fprintf(stderr, "fuzz check failed: %s: %.*s\noutput: %.*s\n", what, static_cast<int>(problem.size()),
               problem.data(), static_cast<int>(output.size() < 600 ? output.size() : 600), output.data());
  std::abort();
}

void checkContained(const char* what, std::string_view output) {
  for (const Page& page : pages()) {
    const std::string problem = containmentProblem(output, page);
    if (!problem.empty()) fail(what, std::string(page.name) + ": " + problem, output);
  }
}

// The check itself must catch what spills: each of these, written raw,
// breaks containment in at least one page; and the well-formed ones pass.
void selfTest() {
  const char* spills[] = {
      "<b>x",       "<a href=\"/x\">y", "x</div>y",       "x</li>y",   "x</td>y",
      "<table><tr><td>x", "<div>x",     "<li>x</li>",     "<td>x</td>", "<p>x</p></p>",
      "<b><p>x</b>y</p>", "<html lang=\"en\">",
  };
  for (const char* html : spills) {
    bool caught = false;
    for (const Page& page : pages()) caught = caught || !containmentProblem(html, page).empty();
    if (!caught) fail("self-test: a spill went unnoticed", html, html);
  }
  const char* fine[] = {"", "x", "<p>x</p>", "<table><tr><td>x</td></tr></table>", "<ul><li>a</li></ul><br/>",
                        "a</br>b"};
  for (const char* html : fine) {
    for (const Page& page : pages()) {
      const std::string problem = containmentProblem(html, page);
      if (!problem.empty()) fail("self-test: well-formed markup rejected", page.name + (": " + problem), html);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  selfTest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static sanitizer::Policy policy = sanitizer::UGCPolicy();
  checkContained("sanitized HTML", policy.SanitizeBytes(input));
  const fuzzoptions::Drawn drawn = fuzzoptions::draw(data, size);
  checkContained(drawn.defaults() ? "Markdown pipeline" : "Markdown pipeline with site options",
                 drawn.defaults() ? quorbel::RenderSafeHtml(drawn.document)
                                  : fuzzoptions::rendererFor(drawn).Render(drawn.document));
  return 0;
}
