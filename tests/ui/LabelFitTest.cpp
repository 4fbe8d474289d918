// The shared check of whole labels finds a squeezed button, a label cut by its parent and
// a text cut without its tool tip, and lets a text cut on purpose with its tool tip pass.
#include "support/LabelFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(LabelFit, FindsCutTextsAndLetsWholeOnesPass)
{
    QWidget window;
    window.resize(400, 100);
    auto* button = new QPushButton(QStringLiteral("개인정보 삭제"), &window);
    button->setObjectName(QStringLiteral("squeezed"));
    auto* whole = new QPushButton(QStringLiteral("저장"), &window);
    whole->setObjectName(QStringLiteral("whole"));
    whole->setGeometry(0, 40, labelfit::widthNeeded(whole), 30);
    auto* holder = new QWidget(&window);
    holder->setGeometry(200, 0, 40, 30);
    auto* label = new QLabel(QStringLiteral("체크리스트 보기"), holder);
    label->setObjectName(QStringLiteral("cutByParent"));
    label->adjustSize();
    auto* elided = new QLabel(QStringLiteral("샘플회사_영업…"), &window);
    elided->setObjectName(QStringLiteral("elided"));
    elided->setGeometry(200, 40, 150, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    button->setGeometry(0, 0, labelfit::widthNeeded(button) - 10, 30);
    QStringList cut = labelfit::cutTexts(&window);
    ASSERT_EQ(cut.size(), 3) << cut.join(u'|').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("squeezed"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("cutByParent"))) << cut[1].toStdString();
    EXPECT_TRUE(cut[2].startsWith(QStringLiteral("elided"))) << cut[2].toStdString();

    // Whole once wide enough; a text cut on purpose passes with its whole text as tip.
    button->setGeometry(0, 0, labelfit::widthNeeded(button), 30);
    holder->setGeometry(200, 0, label->width(), 30);
    elided->setToolTip(QStringLiteral("샘플회사_영업본부_20240501.rst"));
    EXPECT_EQ(labelfit::cutTexts(&window), QStringList());
    // The style's smallest button is no need of the text: a short text in a narrow button is whole.
    EXPECT_LT(labelfit::widthNeeded(whole), whole->sizeHint().width());
    window.hide();
}
