#include "tests/support/testsupport.h"

namespace testsupport {

// The tables the runtime itself writes; the full account set plugs in here.
void buildAccountSet(db::Connection &connection, const QString &database)
{
    exec(connection, QStringLiteral("CREATE TABLE %1.C_操作日志 (用户名 varchar(20), 时间 datetime, "
                                    "备注 varchar(5000), ID BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY) "
                                    "ENGINE=InnoDB")
                         .arg(database));
}

} // namespace testsupport
