#pragma once

#include <QUrl>
#include <QWidget>

namespace orvane {

// The About window `aproposv2`: product name, developer and the product's
// web address (`Label3`), which opens in the desktop's browser when clicked.
// "ok" (`Command1`) only hides the window; it stays for the next showing.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    static QString developerName();
    static QUrl webAddress();

    // Hands the web address to the desktop; the outcome is ignored.
    void openWebAddress();
};

} // namespace orvane
