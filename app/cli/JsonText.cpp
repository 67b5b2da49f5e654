/*
 * Writes JSON text straight into one string. The stack of flags, one per open bracket, drives the
 * layout: its depth gives the indent, its top says whether a comma is due.
 */
#include "app/cli/JsonText.h"

#include <nlohmann/json.hpp>

#include <cassert>

void CJsonText::Open(char bracket) {
  m_Text += bracket;
  m_HasItems.push_back(false);
}

void CJsonText::Close(char bracket) {
  assert(!m_HasItems.empty());
  bool items = m_HasItems.back();
  m_HasItems.pop_back();
  // The flag is popped first, so the closing bracket is indented like the line that opened it.
  // Empty brackets stay together, as {}.
  if (items) NewLine();
  m_Text += bracket;
}

void CJsonText::Item() {
  assert(!m_HasItems.empty());
  m_Text += m_HasItems.back() ? ",\n" : "\n";
  m_HasItems.back() = true;
  m_Text.append(2 * m_HasItems.size(), ' ');
}

void CJsonText::Key(const char *key) {
  Item();
  m_Text += '"';
  m_Text += key;
  m_Text += "\": ";
}

void CJsonText::String(const std::string &text) {
  // The replace handler keeps dump from throwing on bytes that are not UTF-8.
  m_Text += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void CJsonText::NewLine() {
  m_Text += '\n';
  m_Text.append(2 * m_HasItems.size(), ' ');
}
