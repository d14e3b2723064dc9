#pragma once
#include <QString>

class CMultiLang;

// The language texts of the running program. The application loads one
// CMultiLang at start-up and hands it here; windows, dialogs and commands
// look their texts up through langText and need nothing of the application
// for it. With no texts installed (the core's tests, the command-line tool)
// every lookup gives an empty text.
void setLangTexts(const CMultiLang* texts);
const CMultiLang* langTexts();

// Text `key` of module `module` (a langkeys name), or an empty text.
QString langText(const QString& module, int key);
QString langText(const char16_t* module, int key);
