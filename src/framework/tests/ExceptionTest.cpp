/*
 * Checks that framework exceptions are thrown as pointers, can be caught by a base class and are
 * released with Delete.
 */
#include <gtest/gtest.h>

#include "FwException.h"

TEST(CException, ThrownAsPointersAndCaughtByBase)
{
    try {
        AfxThrowFileException(CFileException::accessDenied, 13, "/tmp/ﾃｽﾄ.fits");
        FAIL() << "nothing thrown";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        EXPECT_EQ(e->m_lOsError, 13);
        EXPECT_EQ(e->m_strFileName, "/tmp/ﾃｽﾄ.fits");
        e->Delete();  // heap object: leak checkers see it freed
    }
    bool caught = false;
    try {
        AfxThrowUserException();
    } catch (CMemoryException* e) {
        e->Delete();
    } catch (CException* e) {
        // The memory handler above must not match. The user exception arrives here as its base
        // class, and the cast confirms its real type.
        caught = dynamic_cast<CUserException*>(e) != nullptr;
        e->Delete();
    }
    EXPECT_TRUE(caught);

    CFileException plain;
    EXPECT_EQ(plain.m_cause, CFileException::none);
    EXPECT_EQ(plain.m_lOsError, -1);
    EXPECT_TRUE(plain.m_strFileName.IsEmpty());
}

TEST(CException, MemoryExceptionIsPreallocatedAndSurvivesDelete)
{
    CMemoryException* first = nullptr;
    // The first round remembers the object and the second compares with it, so the second throw
    // comes after a Delete of the same object.
    for (int i = 0; i < 2; ++i) {
        try {
            AfxThrowMemoryException();
        } catch (CMemoryException* e) {
            if (!first) first = e;
            EXPECT_EQ(e, first);  // the same object each time
            EXPECT_FALSE(e->m_bAutoDelete);
            e->Delete();  // must not free it
        }
    }
    ASSERT_NE(first, nullptr);
}
