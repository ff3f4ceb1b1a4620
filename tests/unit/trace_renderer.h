// A renderer for parser tests: it writes each call as a bracketed token, so a
// test can see exactly which operations the parser made, with which
// arguments, independently of the HTML renderer. Plain text is written raw,
// which keeps the tail contract (the parser cuts bytes of NormalText).
#pragma once

#include <string>
#include <vector>

#include "markdown/renderer.h"

namespace markdown_test {

using markdown::Buffer;
using markdown::ContentCallback;

// Every operation appends to the buffer it is given, so nesting in the document shows as nested
// brackets. Methods taking a string_view receive inner content that is already rendered; those
// taking a ContentCallback have to run it to get theirs. The header and footer strings are the
// only state.
class TraceRenderer : public markdown::Renderer {
 public:
  // The kind is printed as a bare number next to the name, as in "[autolink1:x]", so a wrong kind
  // changes the trace.
  void AutoLink(Buffer& out, std::string_view link, int kind) override {
    out += "[autolink" + std::to_string(kind) + ":" + std::string(link) + "]";
  }
  void BlockCode(Buffer& out, std::string_view text,
                 std::string_view lang) override {
    // The language comes first and its colon is always written, so code without one reads
    // "[code::text]".
    out += "[code:" + std::string(lang) + ":" + std::string(text) + "]";
  }
  void BlockHtml(Buffer& out, std::string_view text) override {
    out += "[html:" + std::string(text) + "]";
  }
  void BlockQuote(Buffer& out, std::string_view text) override {
    out += "[quote:" + std::string(text) + "]";
  }
  void CodeSpan(Buffer& out, std::string_view text) override {
    out += "[codespan:" + std::string(text) + "]";
  }
  // With the default empty strings the footer and header add nothing, so ordinary traces hold the
  // body alone.
  void DocumentFooter(Buffer& out) override { out += footer; }
  void DocumentHeader(Buffer& out) override { out += header; }
  void DoubleEmphasis(Buffer& out, std::string_view text) override {
    out += "[strong:" + std::string(text) + "]";
  }
  void Emphasis(Buffer& out, std::string_view text) override {
    out += "[em:" + std::string(text) + "]";
  }
  void Entity(Buffer& out, std::string_view entity) override {
    out += "[entity:" + std::string(entity) + "]";
  }
  void FootnoteItem(Buffer& out, std::string_view name, std::string_view text,
                    int flags) override {
    // The flags are printed as one decimal number, so several set bits show as their sum.
    out += "[fnitem" + std::to_string(flags) + ":" + std::string(name) + ":" +
           std::string(text) + "]";
  }
  void FootnoteRef(Buffer& out, std::string_view ref, int id) override {
    out += "[fnref:" + std::string(ref) + ":" + std::to_string(id) + "]";
  }
  void Footnotes(Buffer& out, ContentCallback text) override {
    out += "[footnotes:";
    // The callback takes no arguments and writes its content itself, so it must run between the
    // two appends; run earlier or later, its output would fall outside the brackets.
    text();
    out += "]";
  }
  // No renderer flags are reported, so the parser sees none of them set.
  int GetFlags() const override { return 0; }
  void HRule(Buffer& out) override { out += "[hr]"; }
  void Header(Buffer& out, ContentCallback text, int level,
              std::string_view id) override {
    // The '#' appears only with an id: level 2 gives "[h2#intro:...]" with the id intro and
    // "[h2:...]" without one.
    out += "[h" + std::to_string(level) + (id.empty() ? "" : "#") +
           std::string(id) + ":";
    text();
    out += "]";
  }
  void Image(Buffer& out, std::string_view link, std::string_view title,
             std::string_view alt) override {
    // Empty fields keep their colons, so link u with no title and alt a reads "[img:u::a]" and the
    // fields cannot be mistaken for one another.
    out += "[img:" + std::string(link) + ":" + std::string(title) + ":" +
           std::string(alt) + "]";
  }
  void LineBreak(Buffer& out) override { out += "[br]"; }
  void Link(Buffer& out, std::string_view link, std::string_view title,
            std::string_view content) override {
    out += "[a:" + std::string(link) + ":" + std::string(title) + ":" +
           std::string(content) + "]";
  }
  void List(Buffer& out, ContentCallback text, int flags) override {
    // List and ListItem both print their flags, so a trace shows what the parser passed for the
    // list and for each item separately.
    out += "[list" + std::to_string(flags) + ":";
    text();
    out += "]";
  }
  void ListItem(Buffer& out, std::string_view text, int flags) override {
    out += "[li" + std::to_string(flags) + ":" + std::string(text) + "]";
  }
  void NormalText(Buffer& out, std::string_view text) override {
    // Without brackets, two calls in a row look just like one call with the joined text; a trace
    // cannot tell how the parser split its text.
    out.append(text);
  }
  void Paragraph(Buffer& out, ContentCallback text) override {
    out += "[p:";
    text();
    out += "]";
  }
  void RawHtmlTag(Buffer& out, std::string_view tag) override {
    out += "[tag:" + std::string(tag) + "]";
  }
  void StrikeThrough(Buffer& out, std::string_view text) override {
    out += "[del:" + std::string(text) + "]";
  }
  void Table(Buffer& out, std::string_view header, std::string_view body,
             const std::vector<int>& columnData) override {
    out += "[table";
    // One number per column, with no separator: columns {1, 2} give "[table12:".
    for (int a : columnData) out += std::to_string(a);
    out += ":" + std::string(header) + ":" + std::string(body) + "]";
  }
  void TableCell(Buffer& out, std::string_view text, int align) override {
    out += "[td" + std::to_string(align) + ":" + std::string(text) + "]";
  }
  void TableHeaderCell(Buffer& out, std::string_view text,
                       int align) override {
    out += "[th" + std::to_string(align) + ":" + std::string(text) + "]";
  }
  void TableRow(Buffer& out, std::string_view text) override {
    out += "[tr:" + std::string(text) + "]";
  }
  void TitleBlock(Buffer& out, std::string_view text) override {
    out += "[title:" + std::string(text) + "]";
  }
  void TripleEmphasis(Buffer& out, std::string_view text) override {
    out += "[strongem:" + std::string(text) + "]";
  }

  // Set these before converting; trace() below leaves both empty.
  std::string header;  // written by DocumentHeader
  std::string footer;  // written by DocumentFooter
};

// Converts `input` with the trace renderer.
inline std::string trace(std::string_view input, int extensions) {
  // A fresh renderer for each call, so no trace can affect the next. It lives on the stack and is
  // passed by pointer, so it outlasts the conversion.
  TraceRenderer r;
  return markdown::Markdown(input, &r, extensions);
}

}  // namespace markdown_test
