#pragma once

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QWidget>

#include <functional>
#include <memory>

// The frame every module form stands on: the skin and placement read at creation,
// the connection, the operator's name and the host tab handed over by ShowMDIForm,
// and the host tab freed when the form closes.
class ModuleForm : public QWidget
{
    Q_OBJECT

public:
    // FormCreate's frame part: reads skin.dt, loads the skin, reads the placement of
    // that skin from position.ini. A missing skin is shown in the error box and the
    // form then fills its tab.
    explicit ModuleForm(QWidget *parent = nullptr);
    ~ModuleForm() override;

    // ShowMDIForm steps 2 to 6: bind pQuery, embed in host, keep HostSheet, place,
    // keep the operator's name.
    void attachToHost(db::Connection *connection, QWidget *host, const QString &operatorName);
    // The module's own opening work (step 7); runs before the form is shown.
    virtual void openModule() {}

    QString skinFileName() const { return m_skinFileName; }

    // Runs a handler; a failure ends it with the error box, as the class library did.
    static void guarded(const std::function<void()> &handler);
    // Connects a signal to a handler of the form through guarded(). The handler takes
    // the signal's arguments or none.
    template <typename Sender, typename Signal, typename Form, typename... HandlerArgs>
    void bind(Sender *sender, Signal signal, void (Form::*handler)(HandlerArgs...))
    {
        auto *form = static_cast<Form *>(this);
        connect(sender, signal, this, [form, handler](auto &&...args) {
            guarded([&] {
                if constexpr (sizeof...(HandlerArgs) == 0)
                    (form->*handler)();
                else
                    (form->*handler)(args...);
            });
        });
    }
    template <typename Sender, typename Signal, typename Functor>
    void bind(Sender *sender, Signal signal, Functor functor)
    {
        connect(sender, signal, this, [functor](auto &&...args) {
            guarded([&] {
                if constexpr (std::is_invocable_v<Functor, decltype(args)...>)
                    functor(args...);
                else
                    functor();
            });
        });
    }

    QString OperatorName;
    QWidget *HostSheet = nullptr;
    int iFrmLeft = 0;
    int iFrmTop = 0;
    int iFrmWid = 0;
    int iFrmHgh = 0;
    db::Query *pQuery;

protected:
    // FormClose: frees the host tab (and with it this form).
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    std::unique_ptr<db::Query> m_query;
    QString m_skinFileName;
};
