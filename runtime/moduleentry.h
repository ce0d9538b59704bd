#pragma once

// The two entry points of a module library, declared in one line per module:
//     WATER_MODULE(TVolentryFrm, "水量录入")
// No exception leaves an entry point: ShowMDIForm shows it in the error box, and
// the form stays in its tab as far as it was built.

#include "runtime/moduleform.h"

#include "platform/db/connection.h"
#include "platform/text/gbk.h"

#include <QString>
#include <QWidget>

namespace moduleentry {

// GetDescribe: the caption in GBK, copied like strncpy into size bytes.
char *describe(const char *captionUtf8, char *buffer, int size);

template <typename Form>
void show(db::Connection *connection, QWidget *host, const char *operatorName)
{
    ModuleForm::guarded([&] {
        const QString name = text::fromGbkLossy(QByteArray(operatorName ? operatorName : ""));
        auto *form = new Form();
        form->attachToHost(connection, host, name);
        form->openModule();
        form->show();
    });
}

} // namespace moduleentry

#define WATER_MODULE(FormClass, CaptionUtf8)                                                \
    extern "C" __attribute__((visibility("default"))) void ShowMDIForm(                     \
        db::Connection *connection, QWidget *host, const char *operatorName)                \
    {                                                                                       \
        moduleentry::show<FormClass>(connection, host, operatorName);                       \
    }                                                                                       \
    extern "C" __attribute__((visibility("default"))) char *GetDescribe(char *buffer,       \
                                                                        int size)           \
    {                                                                                       \
        return moduleentry::describe(CaptionUtf8, buffer, size);                            \
    }
