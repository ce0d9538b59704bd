#include "tests/support/testsupport.h"

#include "waterhub/accountset/accountset.h"

#include <gtest/gtest.h>

namespace testsupport {

// The same creation code as waterhub's, without the pauses between steps.
void buildAccountSet(db::Connection &connection, const QString &database)
{
    db::Query query(&connection);
    try {
        accountset::createTables(query, database, QString::fromLatin1(kAdminPassword),
                                 QString::fromUtf8(kAccountSetName), {});
    } catch (const std::exception &error) {
        ADD_FAILURE() << "cannot build the account set " << database.toStdString() << ": "
                      << error.what();
    }
}

} // namespace testsupport
