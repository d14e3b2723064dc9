#include "i18n/LangText.h"

#include "i18n/CMultiLang.h"

namespace {

const CMultiLang* installed = nullptr;

} // namespace

void setLangTexts(const CMultiLang* texts)
{
    installed = texts;
}

const CMultiLang* langTexts()
{
    return installed;
}

QString langText(const QString& module, int key)
{
    // By module and key in one call: the key-only lookup of CMultiLang
    // goes through a current module, which one caller would leave set for
    // the next.
    return installed ? installed->findText(module, QString::number(key)) : QString();
}

QString langText(const char16_t* module, int key)
{
    return langText(QString::fromUtf16(module), key);
}
