// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_ELIDEDLINKLABEL_H
#define LUMOPEOPLE_BROWSER_ELIDEDLINKLABEL_H

#include <QLabel>
#include <QUrl>

/**
 * One value of a detail row on one line, such as an e-mail address: a link to its URL,
 * or selectable plain text when it has none. A value longer than the label is elided in
 * the middle, its whole text in the tool tip, so that it never widens the layout.
 */
class ElidedLinkLabel : public QLabel
{
    Q_OBJECT
public:
    /** Shows @p value, a link to @p url unless @p url is invalid. */
    ElidedLinkLabel(const QString &value, const QUrl &url, QWidget *parent = nullptr);
    ~ElidedLinkLabel() override;

    /** The whole value, however it is elided. */
    QString value() const;
    /** The URL the value links to; invalid for plain text. */
    QUrl url() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateShownText();

    const QString m_value;
    const QUrl m_url;
};

#endif
