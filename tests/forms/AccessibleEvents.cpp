#include "AccessibleEvents.h"

#include <algorithm>

#include <QAccessibleBridge>
#include <QtPlugin>

namespace {
TAccessibleEvents* Recording = nullptr;
}

// Hands every event to the recorder alive at the time, if any. Qt creates its bridges
// once, with the first event of the program, so the bridge outlives every recorder.
class TRecordingBridge : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override
    {
        if (Recording)
            Recording->Seen.push_back({event->type(), event->object()});
    }
};

// Linked into the test program as a static plugin, so Qt finds the bridge without a
// plugin folder.
class TRecordingBridgePlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "AccessibleEvents.json")

public:
    QAccessibleBridge* create(const QString&) override
    {
        Bridge = new TRecordingBridge;
        return Bridge;
    }

private:
    // Qt owns the bridge but frees it only where it cleans up its accessibility, which
    // not every platform does; held here, a leak checker sees it is still in use.
    static inline TRecordingBridge* Bridge = nullptr;
};

Q_IMPORT_PLUGIN(TRecordingBridgePlugin)

TAccessibleEvents::TAccessibleEvents()
{
    Recording = this;
}

TAccessibleEvents::~TAccessibleEvents()
{
    Recording = nullptr;
}

int TAccessibleEvents::Count(const QObject* object, QAccessible::Event type) const
{
    return static_cast<int>(std::count_if(Seen.begin(), Seen.end(), [&](const TSeen& s) {
        return s.Type == type && s.Object.data() == object;
    }));
}

#include "AccessibleEvents.moc"
