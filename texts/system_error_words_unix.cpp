/*
 * Maps a few errno values that have no portable condition to Chinese words, returning null for
 * other categories or values; the optional codes are compiled in only where the system defines
 * them.
 */
#include "texts/system_error_words.h"

#include <cerrno>

namespace velmora {

const char *platformErrorWords(const std::error_code &error)
{
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return nullptr;
    switch (error.value()) {
    case EDQUOT: return "超出磁盘配额";
    case ESTALE: return "网络文件已失效（请重新挂载）";
#ifdef EREMOTEIO
    case EREMOTEIO: return "远程读写出错";
#endif
#ifdef ENOMEDIUM
    case ENOMEDIUM: return "设备中没有介质";
#endif
#ifdef EHOSTDOWN
    case EHOSTDOWN: return "对方主机已关机";
#endif
    default: return nullptr;
    }
}

} // namespace velmora
