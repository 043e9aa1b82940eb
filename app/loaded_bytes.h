#pragma once

// What each saved box was loaded with. A value read from a file and not
// edited is written back byte for byte, whatever it holds: bytes that start
// no GBK character show as U+FFFD and would otherwise be saved as "?". Kept
// per box: the GBK bytes it was loaded with and the text they showed; the
// save gives back those bytes while the box still shows that text.

#include <QHash>
#include <QString>

#include <string>
#include <string_view>

class QLineEdit;

namespace velmora {

class LoadedBytes {
public:
    // Shows the GBK bytes in the box and remembers them with the text shown.
    void show(QLineEdit *box, std::string_view gbk);

    // The GBK bytes to save for the box: those it was loaded with while it
    // shows their text, otherwise its text in GBK ("?" for what GBK cannot
    // hold).
    std::string bytesToSave(const QLineEdit *box) const;

private:
    struct Loaded {
        std::string bytes;
        QString shown;
    };
    QHash<const QLineEdit *, Loaded> m_loaded;
};

} // namespace velmora
