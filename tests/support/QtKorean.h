#pragma once
// Qt's own Korean texts for the life of a scope, installed through the loader the
// applications call at start; removed again at the end, so other tests see Qt's English.
#include "platform/Translation.h"

#include <QCoreApplication>
#include <QList>
#include <QTranslator>

namespace testsupport {

class QtKorean {
public:
    QtKorean()
    {
        QCoreApplication* app = QCoreApplication::instance();
        const QList<QTranslator*> before = app->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
        m_loaded = platform::installQtKoreanTranslation(*app);
        for (QTranslator* t : app->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
            if (!before.contains(t))
                m_installed << t;
    }
    ~QtKorean()
    {
        for (QTranslator* t : m_installed) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    QtKorean(const QtKorean&) = delete;
    QtKorean& operator=(const QtKorean&) = delete;

    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
    QList<QTranslator*> m_installed;
};

} // namespace testsupport
