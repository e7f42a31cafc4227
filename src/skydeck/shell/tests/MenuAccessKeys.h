// The access keys of a menu as the user meets them: within one popup (or the bar itself) no two items may
// share the letter that Alt or the open popup takes.
#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace shelltest {

struct MenuEntry {
    int depth;      // 0: an item of the bar (or of the popup walked); 1 inside one of its popups ...
    QString text;   // as shown, with its "&" mark and any "\t" shortcut
};

// The key an item's text marks with "&" ("&&" is a plain "&"), upper case; null when it marks none.
inline QChar AccessKey(const QString& text)
{
    const QString shown = text.left(text.indexOf('\t') < 0 ? text.size() : text.indexOf('\t'));
    for (int i = 0; i + 1 < shown.size(); ++i) {
        if (shown[i] != '&') continue;
        if (shown[i + 1] == '&') {
            ++i;
            continue;
        }
        return shown[i + 1].toUpper();
    }
    return QChar();
}

// Two pairs keep the key their fixed texts give them: the camera menu's exposure and filter settings (T) and
// the toolbar menu's set bar and status bar (S).
inline bool KeptSharedKey(const std::vector<QString>& items)
{
    auto both = [&](const char* a, const char* b) {
        return items.size() == 2 && items[0].startsWith(QString::fromUtf8(a)) && items[1].startsWith(QString::fromUtf8(b));
    };
    return both("撮像(&T)", "ﾌｨﾙﾀ設定(&T)") || both("設定ﾊﾞｰ(&S)", "ｽﾃｰﾀｽﾊﾞｰ(&S)");
}

// One line per key shared within one popup: "path > key: first, second".
inline std::vector<std::string> AccessKeyClashes(const std::vector<MenuEntry>& entries)
{
    std::vector<std::string> clashes;
    // The popup of each entry is the nearest earlier entry one level up (-1: the top).
    std::map<int, std::map<QChar, std::vector<QString>>> keysOf;  // popup entry -> key -> items
    std::vector<int> parents;                                      // the open popups down to an entry's level
    for (int i = 0; i < int(entries.size()); ++i) {
        const MenuEntry& e = entries[size_t(i)];
        parents.resize(size_t(e.depth));
        const int parent = parents.empty() ? -1 : parents.back();
        if (const QChar key = AccessKey(e.text); !key.isNull()) keysOf[parent][key].push_back(e.text);
        parents.push_back(i);
    }
    for (const auto& [parent, keys] : keysOf)
        for (const auto& [key, items] : keys) {
            if (items.size() < 2 || KeptSharedKey(items)) continue;
            std::string line = (parent < 0 ? QString("(bar)") : entries[size_t(parent)].text).toStdString() + " > " +
                               QString(key).toStdString() + ":";
            for (const QString& item : items) line += " " + item.toStdString();
            clashes.push_back(line);
        }
    return clashes;
}

}  // namespace shelltest
