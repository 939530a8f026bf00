#pragma once

#include <vector>

#include <QAccessible>
#include <QPointer>

// Every accessibility event Qt raises while it lives, as a screen reader's bridge gets
// them. Qt calls an update handler (QAccessible::installUpdateHandler) only once a
// screen reader has switched accessibility on, which Qt's public interface does not let
// a test do; a bridge, which is how the desktop's screen reader is plugged in, gets
// every event.
class TAccessibleEvents
{
public:
    TAccessibleEvents();
    ~TAccessibleEvents();
    TAccessibleEvents(const TAccessibleEvents&) = delete;
    TAccessibleEvents& operator=(const TAccessibleEvents&) = delete;

    // How many events of the type were raised on the object.
    int Count(const QObject* object, QAccessible::Event type) const;
    // Forgets the events seen so far.
    void Clear() { Seen.clear(); }

private:
    struct TSeen
    {
        QAccessible::Event Type;
        QPointer<QObject> Object;
    };
    friend class TRecordingBridge;

    std::vector<TSeen> Seen;
};
