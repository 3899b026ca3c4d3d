#pragma once

#include <QString>
#include <QStringList>

// The receiver's tokens back into text. The receiver names the modifiers held for a character before
// its text ("Shift+Ł", "AltGr+ą"), which already is the character produced.

// Keys without text (Return, Tab) as their names in brackets; a token that starts with one of the
// ignored prefixes counts as its character.
inline QString typedText(const QStringList& keys, const QStringList& ignoredPrefixes = {})
{
    QString text;
    for (QString key : keys) {
        for (const QString& prefix : ignoredPrefixes) {
            if (key.size() > prefix.size() && key.size() <= prefix.size() + 2 && key.startsWith(prefix))
                key.remove(0, prefix.size());
        }
        if (key == u"Space")
            text += u' ';
        else if (key.size() <= 2)
            text += key;
        else
            text += u'[' + key + u']';
    }
    return text;
}

// Every token as the characters it stands for, whatever modifiers were held; for texts that hold
// nothing but characters.
inline QString typedCharacters(const QStringList& keys)
{
    QString text;
    for (QString key : keys) {
        for (const QString& prefix : {QStringLiteral("Shift+"), QStringLiteral("AltGr+")}) {
            if (key.size() > prefix.size() && key.startsWith(prefix))
                key.remove(0, prefix.size());
        }
        text += key == u"Space" ? QStringLiteral(" ") : key;
    }
    return text;
}
