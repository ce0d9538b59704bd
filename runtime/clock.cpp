/*
 * Keeps an optional fixed moment as a property of the application object; now() prefers it to the
 * system time, and today() follows now().
 */
#include "runtime/clock.h"

#include <QCoreApplication>
#include <QVariant>

namespace workstation {

namespace {

constexpr char kProperty[] = "workstationClock";

} // namespace

QDateTime now()
{
    if (const QCoreApplication *app = QCoreApplication::instance()) {
        const QDateTime set = app->property(kProperty).toDateTime();
        if (set.isValid())
            return set;
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setNow(const QDateTime &moment)
{
    // An invalid QVariant removes the property. Without an application object nothing is stored.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(kProperty, moment.isValid() ? QVariant(moment) : QVariant());
}

} // namespace workstation
