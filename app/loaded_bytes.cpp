#include "app/loaded_bytes.h"

#include "model/gbk_text.h"

#include <QLineEdit>

namespace velmora {

void LoadedBytes::show(QLineEdit *box, std::string_view gbk)
{
    box->setText(fromGbk(gbk));
    // The text as the box holds it: one that the box changed on the way in
    // still counts as unedited.
    m_loaded.insert(box, Loaded { std::string(gbk), box->text() });
}

std::string LoadedBytes::bytesToSave(const QLineEdit *box) const
{
    const QString text = box->text();
    const auto loaded = m_loaded.constFind(box);
    if (loaded != m_loaded.constEnd() && loaded->shown == text)
        return loaded->bytes;
    return toGbkString(text);
}

} // namespace velmora
