#include "gui/appicon.h"

// The resources live in a static library; nothing else references them, so
// they are registered explicitly before their first use.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace corvina::gui {

QIcon applicationIcon()
{
    static const bool registered = (initIconResources(), true);
    Q_UNUSED(registered);
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/corvina-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace corvina::gui
