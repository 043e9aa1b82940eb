#include "link/port_resolver.h"

namespace velmora {

PortResolver defaultPortResolver()
{
    return [](int n) -> QString {
        if (n < 1)
            return {};
        return QStringLiteral("\\\\.\\COM%1").arg(n);
    };
}

// Windows numbers its ports itself: there is nothing to pin.
PortResolver defaultPortResolver(std::function<QString()>)
{
    return defaultPortResolver();
}

} // namespace velmora
