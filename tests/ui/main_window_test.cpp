// The window driven through its real widgets, found by objectName.
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QTableWidget>
#include <QScreen>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QAccessible>
#include <QtTest>
#include <QElapsedTimer>

#include <QProgressDialog>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <cstdio>

#include "tests/support/faulty_output.h"
#include "tests/support/golden.h"
#include "ui/form_layout.h"
#include "ui/map_window.h"
#include "ui/main_window.h"

using tarvola::ui::MainWindow;

// Holds every output write until opened: a batch run that lasts exactly as
// long as the test wants, with no timing involved.
class Gate {
 public:
  // The predicate is checked under the lock before and after each sleep, so a spurious wake-up
  // does not let a write through, and a write that comes after open() passes without waiting.
  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return open_; });
  }
  // Calling this twice does no harm: the flag is set again and nobody is left to wake. The tests
  // rely on that, since they open the gate themselves and OpenAtExit opens it once more.
  void open() {
    {
      std::lock_guard<std::mutex> lock(m_);
      open_ = true;
    }
    // Notified after the lock is released, so a woken writer can take the mutex at once. All
    // waiters are woken because the gate stays open from now on.
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  // Guarded by m_. It goes from false to true once and is not reset, so each held run needs a Gate
  // of its own.
  bool open_ = false;
};

// Opens the gate however the test ends, so a failed check cannot leave a run
// waiting forever.
struct OpenAtExit {
  // A reference, so the struct has to be declared after its gate: locals are destroyed in reverse
  // order, and the gate must still exist when the destructor opens it.
  Gate& gate;
  ~OpenAtExit() { gate.open(); }
};

// Qt Test runs each private slot as a test, with init and cleanup around every data row, so each
// row gets a new window and no typed text, folder or format carries over. A slot ending in _data
// supplies the rows of the slot it is named after. QVERIFY and QCOMPARE return from the function
// they stand in, so a failed check in a helper marks the test as failed but lets the calling test
// go on.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Owns the window and, through Qt's parent links, every control the helpers find. Pointers from
  // find() are therefore good until cleanup resets it.
  std::unique_ptr<MainWindow> w;

  template <typename T>
  T* find(const char* name) {
    // The search is recursive and matches class as well as name, so a control that changed its
    // kind is also not found. qFatal ends the whole program, which spares the callers a null
    // check.
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
  }
  // Goes through key events, not setText, so the box sees an edit as a user makes it, including
  // the textEdited signal. Deleting the selection first means an empty text leaves the box empty.
  void type(const char* box, const QString& text) {
    QLineEdit* e = find<QLineEdit>(box);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  // A disabled button takes the event without emitting clicked, so a click on one has no effect
  // and raises no error here.
  void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
  // Clicks a batch button and waits until its conversion has finished.
  void runBatch(const char* button) {
    click(button);
    // The macro keeps the event loop turning while it polls, which lets a run's end be delivered
    // to the window. When the click starts no run, as with no file chosen, the condition holds
    // already and this returns at once; the caller then looks for the message.
    QTRY_VERIFY(!w->batchRunning());
  }
  QString text(const char* box) { return find<QLineEdit>(box)->text(); }
  // The failure message, closed after reading; empty when none is shown.
  QString takeFailure() {
    auto* box = w->findChild<QMessageBox*>("FailureMessage");
    // A closed box can still be a child of the window, so being found is not enough: it has to be
    // visible to count as shown.
    if (!box || !box->isVisible()) return {};
    // The text is copied before the box is closed, because the box may go once events are
    // processed. Tests call this both to read a message and to clear it away before the next step.
    const QString t = box->text();
    box->close();
    QCoreApplication::processEvents();
    return t;
  }
  // The message box of that name, closed after reading its text; empty when none is shown.
  QString takeBox(const char* name) {
    // The shown one: a closed box may wait for its deletion meanwhile.
    QMessageBox* box = nullptr;
    for (QMessageBox* b : w->findChildren<QMessageBox*>(name)) {
      if (b->isVisible()) box = b;
    }
    if (!box) return {};
    const QString t = box->text();
    box->close();
    QCoreApplication::processEvents();
    return t;
  }
  // WriteOnly truncates, so writing to an existing path replaces the whole file; the tests that
  // change a file on disk under the window rely on it. The QFile closes when the function returns,
  // so the bytes are there before the window reads them.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Batch output through an output file system whose writes wait at the gate.
  void holdWritesAt(Gate& gate, tarvola::testing::FaultyOutputFileSystem& files) {
    // The callback keeps a reference to the gate, and the window a pointer to files. Both must
    // therefore live until the run has ended, not just until this function returns.
    files.beforeWrite = [&gate](std::size_t) { gate.wait(); };
    w->setOutputFileSystem(&files);
  }
  // Converts pts.csv of tmp to UTM with every output write held at the gate.
  void startHeldRun(const QTemporaryDir& tmp, Gate& gate, tarvola::testing::FaultyOutputFileSystem& slow) {
    // The gate goes in before the click, so that even the run's first write waits. This returns
    // with the run still going, since it uses click and not runBatch. The caller must have written
    // pts.csv into tmp already.
    holdWritesAt(gate, slow);
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile("pts.csv");
    click("Command3");
  }
  // A golden manifest row run as a user runs it: its input copied into tmp
  // and picked in the lists, the boxes and hemisphere set as the row says,
  // the zone typed for a UTM file, its direction's button clicked.
  void runManifestRow(const tarvola::testing::GoldenRow& r, const QString& folder, const QTemporaryDir& tmp) {
    // Working on a copy puts the output beside it in tmp and leaves the golden folder as it was.
    // QFile::copy refuses to overwrite, so tmp has to be free of that name.
    const QString input = QString::fromStdString(r.at("input"));
    QVERIFY(QFile::copy(folder + input, tmp.filePath(input)));
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile(input);
    // All four boxes are set either way, because a new window starts with Check1 and Check2 ticked
    // and Check3 and Check4 not. Leaving one out would run the row with the start value.
    find<QCheckBox>("Check1")->setChecked(r.at("ignore_first_row") == "1");
    find<QCheckBox>("Check2")->setChecked(r.at("skip_lead") == "1");
    // The last character of coord_order decides alone, and back() needs the field to be non-empty.
    find<QCheckBox>("Check3")->setChecked(r.at("coord_order").back() == '1');
    find<QCheckBox>("Check4")->setChecked(r.at("dms") == "1");
    QTest::mouseClick(find<QRadioButton>(r.at("south") == "1" ? "Option2" : "Option1"), Qt::LeftButton);
    // Confirms that the mouse click landed on the radio button. A click that missed would leave
    // the other hemisphere chosen, and the row would then fail later with puzzling numbers.
    QCOMPARE(find<QRadioButton>("Option2")->isChecked(), r.at("south") == "1");
    if (r.at("direction") == "geo2utm") {
      runBatch("Command3");
    } else {
      // Command7 has to come first: it reveals Text6 and Command4, which are hidden in a new
      // window.
      click("Command7");
      // fromLatin1 turns each byte into one character, so zone text with bytes above 127 reaches
      // the box without being decoded as UTF-8.
      type("Text6", QString::fromLatin1(tarvola::testing::JsonText(r.at("zone_text"))));
      runBatch("Command4");
    }
  }
  // Clicks by position as a user does. The row is scrolled into view first, since a row outside
  // the viewport has a rectangle that the viewport cannot be clicked at; x is 8 pixels in, y the
  // middle of the row. The name must be in the folder last given to changeFolder and pass the csv
  // filter.
  void clickFile(const QString& name) {
    QListWidget* files = find<QListWidget>("File1");
    const auto items = files->findItems(name, Qt::MatchExactly);
    // Ends the helper before items[0] is used on an empty list.
    QVERIFY2(!items.isEmpty(), qPrintable(name + " not listed"));
    files->scrollToItem(items[0]);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, QPoint(8, files->visualItemRect(items[0]).center().y()));
  }

 private slots:
  void init() {
    // Set before the window is built, so texts use a decimal point whatever the machine's settings
    // are. It also undoes the locale that a row of an earlier test may have left behind.
    QLocale::setDefault(QLocale::c());
    w = std::make_unique<MainWindow>();
    w->show();
    // Mouse, focus and visibility checks need the window on the screen; show() alone may return
    // before that.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  }
  void cleanup() { w.reset(); }

  void startState() {
    QCOMPARE(w->windowTitle(), QString("Tarvola"));
    QCOMPARE(w->size(), QSize(657, 485));
    // These wait for an action: Command6 reveals Text3 and Command1, Command7 reveals Text6 and
    // Command4, and a successful conversion shows Image1. Command2 shows Text3 as well, to hold
    // the zone it worked out.
    for (const char* hidden : {"Text6", "Command4", "Text3", "Command1", "Image1"}) {
      QVERIFY2(!w->findChild<QWidget*>(hidden)->isVisible(), hidden);
    }
    for (const char* shown : {"Text1", "Text2", "Text4", "Text5", "Command2", "Command6", "Command3", "Command7",
                              "Command5", "Check1", "Check2", "Check3", "Check4", "Check5", "Option1", "Option2",
                              "Drive1", "Dir1", "File1"}) {
      QVERIFY2(w->findChild<QWidget*>(shown)->isVisible(), shown);
    }
    // The captions are the real contents of the boxes, not placeholder text, so a conversion
    // started now reads them as input. The row "captions read as 0" of pointToUTM pins what comes
    // of that.
    QCOMPARE(text("Text2"), QString("Longitude  (lamb)"));
    QCOMPARE(text("Text1"), QString("Latitude  (fee)"));
    QCOMPARE(text("Text4"), QString("East (x)"));
    QCOMPARE(text("Text5"), QString("North (y)"));
    QVERIFY(find<QRadioButton>("Option1")->isChecked());
    QVERIFY(find<QCheckBox>("Check1")->isChecked() && find<QCheckBox>("Check2")->isChecked() &&
            find<QCheckBox>("Check5")->isChecked());
    // These start values matter beyond this test: others count on the header and lead boxes being
    // ticked and untick them for files that have neither.
    QVERIFY(!find<QCheckBox>("Check3")->isChecked() && !find<QCheckBox>("Check4")->isChecked());
    QCOMPARE(find<QLabel>("Label1")->text(), QString());
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    // Sizes are in twips, 15 to a pixel at 96 dots per inch. Label3 at 3480, 120 with size 3015 by
    // 495 lands at 232, 8 with size 201 by 33 pixels.
    QTest::newRow("Label3") << "Label3" << QRect(3480, 120, 3015, 495);
    QTest::newRow("Text2") << "Text2" << QRect(480, 960, 2295, 495);
    QTest::newRow("Command1") << "Command1" << QRect(5880, 1680, 615, 495);
    QTest::newRow("Option2") << "Option2" << QRect(2400, 2640, 2175, 195);
    QTest::newRow("Dir1") << "Dir1" << QRect(1920, 3840, 2415, 1170);
    QTest::newRow("Image1") << "Image1" << QRect(4320, 5400, 3900, 1200);
    QTest::newRow("Command5") << "Command5" << QRect(8640, 6120, 735, 495);
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    // Worked out here rather than with TwipsToPixels, which everyControlOfTheTable uses, so a
    // mistake in that function cannot confirm itself. The rows above all divide by 15 without a
    // remainder, so rounding plays no part in them.
    const QRect px(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0), qRound(twips.width() / 15.0),
                   qRound(twips.height() / 15.0));
    QCOMPARE(w->findChild<QWidget*>(name)->geometry(), px);
  }

  // Every control of the table is in the window, as its kind, at its place,
  // with its caption; the hand rows above pin the table itself.
  void everyControlOfTheTable() {
    for (const tarvola::ui::FormControl& entry : tarvola::ui::FormControls()) {
      QWidget* c = w->findChild<QWidget*>(entry.name);
      // The null check comes first and guards the parent check. The control must be a direct
      // child, since geometry() is relative to the parent and would otherwise not compare with the
      // table's window positions.
      QVERIFY2(c && c->parentWidget() == w.get(), entry.name);
      QCOMPARE(c->geometry(), tarvola::ui::TwipsToPixels(entry.twips));
      QCOMPARE(c->objectName(), QString(entry.name));
      // Stays empty unless one of the casts below fits, so a captioned entry whose widget has the
      // wrong class fails the comparison. A label's text counts just for entries of kind Label.
      QString caption;
      if (auto* b = qobject_cast<QAbstractButton*>(c)) caption = b->text();
      if (auto* e = qobject_cast<QLineEdit*>(c)) caption = e->text();
      if (auto* l = qobject_cast<QLabel*>(c); l && entry.kind == tarvola::ui::ControlKind::Label) caption = l->text();
      // A null caption in the table means nothing is expected of the text, which is different from
      // expecting an empty one.
      if (entry.caption) QCOMPARE(caption, QString(entry.caption));
    }
    // The two rules are checked in pixels by hand: both start at x 32, are 592 wide and 1 high, at
    // y 200 and 160.
    QCOMPARE(find<QWidget>("Line1")->geometry(), QRect(32, 200, 592, 1));
    QCOMPARE(find<QWidget>("Line2")->geometry(), QRect(32, 160, 592, 1));
  }

  // A screen reader hears what each control is for, never its form name,
  // the hidden controls too once revealed; the path labels read their text.
  void screenReadersHearEachControlsPurpose() {
    // Three clicks bring out what starts hidden: Command6 the zone box and its button, Command7
    // the same pair for files, and Command2 the picture. Command2 can run on the untouched
    // captions because they are read as 0.
    click("Command6");
    click("Command7");
    click("Command2");
    QSet<QString> formNames;
    // The set is complete before the first check, so a control named after another control's form
    // name is caught too, not just one that repeats its own.
    for (const tarvola::ui::FormControl& entry : tarvola::ui::FormControls()) formNames << entry.name;
    for (const tarvola::ui::FormControl& entry : tarvola::ui::FormControls()) {
      QWidget* c = find<QWidget>(entry.name);
      QVERIFY2(c->isVisible(), entry.name);
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
      QVERIFY2(a, entry.name);
      const QString name = a->text(QAccessible::Name);
      // Being non-empty is part of the check: a control with no accessible name leaves a screen
      // reader nothing to announce.
      QVERIFY2(!name.isEmpty() && !formNames.contains(name), qPrintable(QString(entry.name) + ": " + name));
    }
    QTemporaryDir tmp;
    writeFile(tmp.filePath("pts.csv"), "105,0\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    // The file is one bare coordinate pair. With Check1 on its single line would be taken for a
    // header, and with Check2 on its first field for a point number.
    find<QCheckBox>("Check1")->setChecked(false);
    find<QCheckBox>("Check2")->setChecked(false);
    clickFile("pts.csv");
    runBatch("Command3");
    const QString output = QDir::toNativeSeparators(tmp.filePath("pts_UTM.csv"));
    // Compared with the full path, because the visible text may be shortened in the middle while
    // the accessible name is not.
    QCOMPARE(QAccessible::queryAccessibleInterface(find<QLabel>("Label5"))->text(QAccessible::Name),
             "Output file: " + output);
    QVERIFY(QAccessible::queryAccessibleInterface(find<QLabel>("Label1"))->text(QAccessible::Name).endsWith("pts.csv"));

    click("Command5");
    QWidget* help = nullptr;
    // The help is a window of its own, so it is looked for among the application's top-level
    // widgets. Visibility is checked as well, since a closed one may still exist.
    for (QWidget* t : QApplication::topLevelWidgets()) {
      if (t->objectName() == "Form1" && t->isVisible()) help = t;
    }
    QVERIFY(help);
    QAccessibleInterface* guide = QAccessible::queryAccessibleInterface(help->findChild<QLabel*>("Image1"));
    QVERIFY(guide->text(QAccessible::Description).contains("Converting one point"));
    help->close();
  }

  void pointToUTM_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<bool>("dms");
    QTest::addColumn<QStringList>("expected");  // zone, easting, northing
    QTest::addColumn<bool>("south");
    // Longitude 105 falls in zone 48, as (105 + 180) / 6 = 47.5, rounded down, plus 1. That zone's
    // central meridian is 48 * 6 - 183 = 105, so the easting is the 500000 given to the meridian
    // and the northing on the equator is 0.
    QTest::newRow("equator on a meridian") << "C" << "105" << "0" << false << QStringList{"48", "500000", "0"} << false;
    // Southern northings are counted from 10000000 at the equator, which is why latitude -33.8688
    // gives the positive 6250948.3456. The zone is 56, from (151.2093 + 180) / 6 = 55.2.
    QTest::newRow("southern point") << "C" << "151.2093" << "-33.8688" << false
                                    << QStringList{"56", "334368.6336", "6250948.3456"} << true;
    // Under de_DE input may be typed with a point, as here, or with a comma, as in the next row.
    // The results are written with the locale's comma in both cases.
    QTest::newRow("comma locale") << "de_DE" << "151.2093" << "-33.8688" << false
                                  << QStringList{"56", "334368,6336", "6250948,3456"} << true;
    QTest::newRow("comma locale, comma typed") << "de_DE" << "13,4" << "52,5" << false
                                               << QStringList{"33", "391390,7313", "5817855,2405"} << false;
    // Just the decimal separator follows the locale: U+066B stands between the parts while the
    // digits remain ASCII.
    QTest::newRow("Persian separator") << "fa_IR" << "151.2093" << "-33.8688" << false
                                       << QStringList{"56", "334368\u066b6336", "6250948\u066b3456"} << true;
    // The angles are 105 + 30/60 + 15/3600 = 105.504167 and 21 + 1/60 + 42.6/3600 = 21.0285
    // degrees. The point lies about half a degree east of meridian 105, hence an easting above
    // 500000.
    QTest::newRow("dms with marks") << "C" << "105\u00b0-30'-15\"" << "21\u00b0-01'-42.6\"" << true
                                    << QStringList{"48", "552387.9958", "2325384.5255"} << false;
    // Text without a leading number gives 0 for both angles. Longitude 0 is in zone 31, whose
    // central meridian is 3, so the easting is well below 500000.
    QTest::newRow("captions read as 0") << "C" << "Longitude  (lamb)" << "Latitude  (fee)" << false
                                        << QStringList{"31", "166021.4431", "0"} << false;
  }
  void pointToUTM() {
    QFETCH(QString, locale);
    QFETCH(QString, lon);
    QFETCH(QString, lat);
    QFETCH(bool, dms);
    QFETCH(QStringList, expected);
    QFETCH(bool, south);
    // The locale changes after init built the window, so this also requires the window to look up
    // the default locale when it converts, not when it is constructed.
    QLocale::setDefault(QLocale(locale));
    find<QCheckBox>("Check4")->setChecked(dms);
    // A row that wants the text already in the box does not retype it, so the captions row
    // converts the boxes exactly as a new window shows them.
    if (lon != text("Text2")) type("Text2", lon);
    if (lat != text("Text1")) type("Text1", lat);
    click("Command2");
    QCOMPARE((QStringList{text("Text3"), text("Text4"), text("Text5")}), expected);
    QVERIFY(find<QWidget>("Text3")->isVisible());
    QVERIFY(find<QWidget>("Image1")->isVisible());
    // The forward conversion shows the zone as a result. The button that converts back stays
    // hidden until Command6 asks for that direction.
    QVERIFY(!find<QWidget>("Command1")->isVisible());
    QCOMPARE(find<QRadioButton>("Option2")->isChecked(), south);
  }

  void pointToGeoAndHemisphere() {
    // A southern forward conversion selects the south, which "OK" then uses.
    type("Text2", "17.25");
    type("Text1", "-33.5");
    // Return in a coordinate box does what Command2 does. The zone comes out as 33, since (17.25 +
    // 180) / 6 = 32.875, and the negative latitude selects Option2.
    QTest::keyClick(find<QLineEdit>("Text1"), Qt::Key_Return);
    QVERIFY(find<QRadioButton>("Option2")->isChecked());
    click("Command6");
    // Command6 puts the caption back over the zone that the forward conversion had just written,
    // which is why 33 has to be typed again below.
    QCOMPARE(text("Text3"), QString("Zone"));
    QVERIFY(find<QWidget>("Command1")->isVisible());
    type("Text3", "33");
    // Text4 and Text5 still hold the easting and northing of the forward conversion, so this is a
    // round trip. It returns to -33.5 only if the south was kept, as nothing here sets the
    // hemisphere again.
    click("Command1");
    QCOMPARE(text("Text1"), QString("-33.5"));
    // A positive angle has a blank where a negative one has its minus sign, so the expected text
    // starts with a space.
    QCOMPARE(text("Text2"), QString(" 17.25"));

    // The same grid values are converted again, now started with Return in the zone box and
    // written as degrees, minutes and seconds: 33.5 is 33 degrees 30 minutes and 17.25 is 17
    // degrees 15 minutes.
    find<QCheckBox>("Check4")->setChecked(true);
    QTest::keyClick(find<QLineEdit>("Text3"), Qt::Key_Return);
    QCOMPARE(text("Text1"), QString("-33\u00b0-30'-00\""));
    QCOMPARE(text("Text2"), QString(" 17\u00b0-15'-00\""));
  }

  void pointToGeoFailureChangesNothing() {
    click("Command6");  // the zone box now holds its caption
    type("Text4", "500000");
    type("Text5", "0");
    click("Command1");
    QVERIFY(takeFailure().contains("zone"));
    // The latitude box and the picture show that a refused conversion writes nothing. Easting and
    // northing also keep what was typed, so below it takes just a valid zone to succeed.
    QCOMPARE(text("Text1"), QString("Latitude  (fee)"));
    QVERIFY(!find<QWidget>("Image1")->isVisible());
    type("Text3", "48");
    click("Command1");
    QCOMPARE(takeFailure(), QString());
    // Easting 500000 is the central meridian, which for zone 48 is 105 degrees.
    QCOMPARE(text("Text2"), QString(" 105"));
  }

  // The last column is the whole text of the box, and empty means no box may appear. In these rows
  // a warning does not stop the conversion: the text ends with the value that was used.
  void pointWarnings_data() {
    QTest::addColumn<QString>("row");  // geo or utm
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("dms");
    QTest::addColumn<QString>("box");
    QTest::newRow("clean") << "geo" << "16.37" << "48.21" << false << "";
    QTest::newRow("caption") << "geo" << "Longitude  (lamb)" << "48.21" << false
                             << "The longitude box holds \"Longitude  (lamb)\", which is not a number. Converted with 0.";
    // Under the C locale a comma does not belong to a number, so reading stops there and 13 is
    // used, not 13.405.
    QTest::newRow("comma") << "geo" << "13,405" << "52.52" << false
                           << "The longitude box holds \"13,405\", which is not a number. Converted with 13.";
    // A value out of range is reported but not clipped: the conversion still runs with 95.
    QTest::newRow("latitude 95") << "geo" << "10" << "95" << false
                                 << "The latitude box holds \"95\", which is beyond 90 degrees. Converted with 95.";
    // The longitude has marks but no separators, so just its leading 13 is used. The latitude,
    // 52-31-12, is accepted in the same row, which shows that the two boxes are judged apart.
    QTest::newRow("marks without separators")
        << "geo" << "13\u00b024'18\"" << "52-31-12" << true
        << "The longitude box holds \"13\u00b024'18\"\", which is not degree-minute-second text (D-M-S or D:M:S). "
           "Converted with 13.";
    // One box can have two findings, joined by a line break. E belongs to a longitude, and the
    // letter also keeps the text from being a plain number; both findings report the value 48.21.
    QTest::newRow("letter of the other axis")
        << "geo" << "16.37" << "48.21E" << false
        << "The latitude box holds \"48.21E\", which has a hemisphere letter of the other axis, or a letter and "
           "a sign. Converted with 48.21.\nThe latitude box holds \"48.21E\", which is not a number. Converted with "
           "48.21.";
    // W and S on their own axes are read as signs, so this row expects no warning.
    QTest::newRow("letters read") << "geo" << "151.2W" << "33.87S" << false << "";
    QTest::newRow("utm clean") << "utm" << "500000" << "5300000" << false << "";
    QTest::newRow("easting too small") << "utm" << "50000" << "5300000" << false
                                       << "The easting box holds \"50000\", which is outside 100000 to 900000 m. "
                                          "Converted with 50000.";
  }
  void pointWarnings() {
    QFETCH(QString, row);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, dms);
    QFETCH(QString, box);
    find<QCheckBox>("Check4")->setChecked(dms);
    if (row == "geo") {
      type("Text2", first);
      type("Text1", second);
      click("Command2");
    } else {
      // Command6 must come before the typing, because it reveals the zone box and sets its
      // caption. The zone 33 is valid, so whatever warning appears is about the other two boxes.
      click("Command6");
      type("Text4", first);
      type("Text5", second);
      type("Text3", "33");
      click("Command1");
    }
    // A warning and a failure are different boxes, and a point that was converted must not raise
    // the second one.
    QCOMPARE(takeFailure(), QString());
    QCOMPARE(takeBox("PointWarning"), box);
  }

  void runReportAfterAFileWithFindings() {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("pts.csv"), "lon,lat\r\n15.5,48.2\r\nabc,48.2\r\n10,95\r\n15.5W,48.2\r\n");
    writeFile(tmp.filePath("clean.csv"), "lon,lat\r\n15.5,48.2\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    find<QCheckBox>("Check2")->setChecked(false);
    clickFile("pts.csv");
    runBatch("Command3");
    // First what a clean run shows, then the report.
    QCOMPARE(find<QLabel>("Label5")->text(), QDir::toNativeSeparators(tmp.filePath("pts_UTM.csv")));
    QVERIFY(find<QWidget>("Image1")->isVisible());
    auto* report = w->findChild<QMessageBox*>("RunReport");
    QVERIFY(report && report->isVisible());
    QCOMPARE(report->icon(), QMessageBox::Warning);
    QCOMPARE(report->text(), QString("2 of 5 lines need a look: 1 not a number, 1 out of range"));
    QVERIFY2(report->informativeText().startsWith("Line 3: the longitude \"abc\" is not a number; converted as 0."),
             qPrintable(report->informativeText()));
    QVERIFY(report->detailedText().contains("Line 4: the latitude \"95\""));

    // Save Report... writes every finding in the command-line form.
    QTest::mouseClick(report->findChild<QPushButton*>("SaveReport"), Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    // The assignment is inside the polled condition, so the search is repeated on each try until
    // the dialog exists and is visible. A pointer fetched once before the wait could stay null.
    QTRY_VERIFY((dialog = w->findChild<QFileDialog*>("SaveReportDialog")) && dialog->isVisible());
    const QString saved = tmp.filePath("report.txt");
    dialog->selectFile(saved);
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base still runs the file dialog's version, which takes the selected name.
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's Save button does
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The report is compared as bytes, so the path is put into the file system's encoding and not
    // into UTF-8 by default.
    const QByteArray path = QFile::encodeName(tmp.filePath("pts.csv"));
    QVERIFY(lines.size() >= 3);
    QVERIFY2(lines[0].startsWith(path + ":3: not-a-number: "), lines[0].constData());
    QVERIFY2(lines[1].startsWith(path + ":4: out-of-range: "), lines[1].constData());
    QVERIFY(lines[2].startsWith("Report: 2 of 5 lines need a look"));

    // Onto a full disk: the reason in words, nothing left behind, and the
    // report box back to save it elsewhere.
    tarvola::testing::FaultyOutputFileSystem full;
    // Ten bytes are fewer than the first report line, which begins with the full path of the
    // input, so the write fails after it has begun. That is what makes the check for a leftover
    // file worthwhile.
    full.failAfterBytes = 10;
    w->setOutputFileSystem(&full);
    // The box is looked up again rather than used through the earlier pointer: it has to be back
    // after the first save for a second one to be possible.
    QTest::mouseClick(w->findChild<QMessageBox*>("RunReport")->findChild<QPushButton*>("SaveReport"), Qt::LeftButton);
    QTRY_VERIFY((dialog = w->findChild<QFileDialog*>("SaveReportDialog")) && dialog->isVisible());
    dialog->selectFile(tmp.filePath("full.txt"));
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY(w->findChild<QMessageBox*>("FailureMessage"));
    QVERIFY2(takeFailure().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), "the reason in words");
    QVERIFY(!QFile::exists(tmp.filePath("full.txt")));
    // The window holds a pointer to a local object, so it is taken back before the next run and
    // before that object goes out of scope. With null the window writes real files again, as the
    // run of clean.csv shows.
    w->setOutputFileSystem(nullptr);
    QCOMPARE(takeBox("RunReport"), QString("2 of 5 lines need a look: 1 not a number, 1 out of range"));

    // A clean run shows no report.
    clickFile("clean.csv");
    runBatch("Command3");
    QCOMPARE(find<QLabel>("Label5")->text(), QDir::toNativeSeparators(tmp.filePath("clean_UTM.csv")));
    QCOMPARE(takeBox("RunReport"), QString());
  }

  void semicolonFilesGetAHint() {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("semi.csv"), "lon;lat\r\n15.5;48.2\r\n15.6;48.3\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    // The file has a header, which the start setting covers, but no point numbers. With commas
    // expected, each of its lines is one single field, and the report has to name the semicolons
    // as the likely reason.
    find<QCheckBox>("Check2")->setChecked(false);
    clickFile("semi.csv");
    runBatch("Command3");
    QVERIFY(takeBox("RunReport").contains("semicolons"));
  }

  void openWithAFileArgument() {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("pts.csv"), "105,0\r\n");
    const QString start = w->currentFolder();
    w->openFile(tmp.filePath("missing.csv"));
    QVERIFY(takeFailure().contains("missing.csv"));
    // A file that cannot be opened must leave the window where it was, so the folder is compared
    // with the one noted before the call.
    QCOMPARE(w->currentFolder(), start);
    w->openFile(tmp.filePath("pts.csv"));
    QCOMPARE(takeFailure(), QString());
    // The temporary folder may be reached through a symbolic link, so the canonical path is
    // expected. The label is then compared with a path built from currentFolder(), not from tmp.
    QCOMPARE(w->currentFolder(), QFileInfo(tmp.path()).canonicalFilePath());
    const QString picked = QDir::toNativeSeparators(QDir(w->currentFolder()).filePath("pts.csv"));
    QCOMPARE(find<QLabel>("Label1")->text(), picked);
    QCOMPARE(find<QListWidget>("File1")->currentItem()->text(), QString("pts.csv"));
  }

  void namesThatAreNotUtf8AreShownAndOpenedByTheirBytes() {
    // A Latin-1 name from another system: listed with a replacement
    // character, converted beside itself, and taken from the command line.
    QTemporaryDir tmp;
    const QByteArray folder = QFile::encodeName(QFileInfo(tmp.path()).canonicalFilePath());
    // The byte E9 followed by a dot is not valid UTF-8. The escape ends at the dot, and further
    // down at the underscore, because neither is a hex digit.
    const QByteArray name = folder + "/lat\xE9.csv";
    {
      // Created through the C library, which takes the name as bytes. A QString cannot carry this
      // byte unchanged, so QFile would not make the same name.
      std::FILE* f = std::fopen(name.constData(), "wb");
      QVERIFY(f);
      std::fputs("105,0\r\n", f);
      std::fclose(f);
    }
    QVERIFY(w->changeFolder(QFile::decodeName(folder)));
    // Check1 is still ticked, so the one line counts as a header and no point is converted. That
    // is enough here, since what matters is the name under which the output appears.
    find<QCheckBox>("Check2")->setChecked(false);
    clickFile(QString("lat\uFFFD.csv"));
    runBatch("Command3");
    QCOMPARE(takeFailure(), QString());
    std::FILE* out = std::fopen((folder + "/lat\xE9_UTM.csv").constData(), "rb");
    QVERIFY2(out, "written beside the input under its own bytes");
    std::fclose(out);

    // The name is handed over as bytes, as a command line delivers it, and not as a QString in
    // which E9 would already be lost.
    w->openFile(name);
    QCOMPARE(takeFailure(), QString());
    QCOMPARE(find<QListWidget>("File1")->currentItem()->text(), QString("lat\uFFFD.csv"));
  }

  void longAndOddPathsKeepMessagesAndLabelsInShape() {
    // A 10 000-character path in a message is cut in the middle.
    const QString longPath = "/no/such/" + QString(10000, 'x') + "/pts.csv";
    w->openFile(longPath);
    auto* box = w->findChild<QMessageBox*>("FailureMessage");
    QVERIFY(box && box->isVisible());
    // The limit is far below the 10000 characters of the path, and both ends must survive: the
    // start tells where the path leads and the end which file was meant. The pixel width is
    // bounded as well, because a box could stay short in characters and still grow too wide.
    QVERIFY2(box->text().size() < 300, qPrintable(box->text().left(300)));
    QVERIFY(box->text().contains("/no/such/") && box->text().contains("pts.csv"));
    QVERIFY(box->width() <= 1000);
    takeFailure();
    // A name with a line end shows on one line.
    QTemporaryDir tmp;
    writeFile(tmp.filePath("two\nlines.csv"), "105,0\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    QListWidget* files = find<QListWidget>("File1");
    QCOMPARE(files->count(), 1);
    // Selected by row, since the folder holds this one file and the name in the list need not
    // equal the name on disk. The line break has to come out as U+FFFD in the label.
    files->setCurrentRow(0);
    QVERIFY(!find<QLabel>("Label1")->text().contains('\n'));
    QVERIFY(find<QLabel>("Label1")->text().endsWith("two\uFFFDlines.csv"));
  }

  void theFileFormatDialogStartsFromTheWindowAndKeepsToItsDirection() {
    QTemporaryDir tmp;
    const QByteArray pts = "Nr,Lon,Lat,H\r\n31,13.405,52.52,34\r\n32,151.2093,-33.8688,5\r\n";
    writeFile(tmp.filePath("pts.csv"), pts);
    QVERIFY(w->changeFolder(tmp.path()));
    find<QCheckBox>("Check1")->setChecked(true);
    find<QCheckBox>("Check2")->setChecked(true);
    clickFile("pts.csv");
    // The dialog File Format… opens (a closed one may still wait for deletion).
    auto openDialog = [this]() -> QDialog* {
      // processEvents does not reliably carry out deleteLater, so pending deletions are forced
      // here. Otherwise dialogs closed earlier in this long test would pile up among the children;
      // the visibility check then picks the current one.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      click("Command8");
      for (QDialog* d : w->findChildren<QDialog*>("FileFormat")) {
        if (d->isVisible()) return d;
      }
      return nullptr;
    };
    // An output that cannot be opened gives an empty array, which then fails the comparison with
    // the expected bytes, so callers need no check of their own.
    auto readOutput = [&tmp](const char* name) {
      QFile f(tmp.filePath(name));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    runBatch("Command3");
    takeBox("RunReport");
    const QByteArray plain = readOutput("pts_UTM.csv");
    // The zone goes in front, the point number stays, and easting and northing take the places of
    // Lon and Lat, whose header names are kept. File output has three decimals where the boxes
    // show four: 6250948.3456 becomes 6250948.346.
    QCOMPARE(plain, QByteArray("zone,Nr,Lon,Lat,H\r\n33,31,391779.259,5820072.159,34\r\n"
                               "56,32,334368.634,6250948.346,5\r\n"));
    // OK without a change in the dialog changes nothing: it starts from the
    // window's header, lead and order.
    QDialog* dialog = openDialog();
    QVERIFY(dialog);
    auto* preview = dialog->findChild<QTableWidget*>("Preview");
    QVERIFY(preview && preview->rowCount() == 2);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog->isVisible());
    // Removed so that the comparison below cannot succeed on the file left by the first run.
    QFile::remove(tmp.filePath("pts_UTM.csv"));
    runBatch("Command3");
    takeBox("RunReport");
    QCOMPARE(readOutput("pts_UTM.csv"), plain);
    // The held format is to-utm's: the other direction runs with the boxes
    // and the foot line says the format was not used.
    writeFile(tmp.filePath("pts.csv"), "Nr,E,N\r\n1,500000,0\r\n");
    click("Command7");
    type("Text6", "48");
    runBatch("Command4");
    takeBox("RunReport");
    QCOMPARE(readOutput("pts_GEO.csv"), QByteArray("Nr,E,N\r\n1, 105, 0,\r\n"));
    QVERIFY2(find<QLabel>("Label6")->text().contains("other direction"), qPrintable(find<QLabel>("Label6")->text()));

    // What the command line refuses is refused in its words, OK waiting.
    dialog = openDialog();
    QVERIFY(dialog);
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Each row names the box, the text put into it and the words the note must contain. OK has to
    // be disabled while the text stands.
    const struct { const char* box; const char* text; const char* says; } refused[] = {
        {"ForcedZone", "61", "--zone takes a whole zone number from 1 to 60, not \"61\""},
        {"ForcedZone", "33N", "--zone takes a whole zone number from 1 to 60, not \"33N\""},
        {"FirstField", "0", "field numbers start at 1"},
    };
    for (const auto& r : refused) {
      auto* box = dialog->findChild<QLineEdit*>(r.box);
      QVERIFY2(box, r.box);
      // The two coordinate fields are given as a pair, so the second one is filled to let the note
      // speak of the number 0 in the first.
      if (QString(r.box) == "FirstField") dialog->findChild<QLineEdit*>("SecondField")->setText("3");
      box->setText(r.text);
      QVERIFY2(dialog->findChild<QLabel*>("FormatNote")->text().contains(r.says),
               qPrintable(dialog->findChild<QLabel*>("FormatNote")->text()));
      QVERIFY(!ok->isEnabled());
      // Clearing the box must lift the refusal. It also returns the dialog to its start state, so
      // the next row is judged on its own text alone.
      box->clear();
      if (QString(r.box) == "FirstField") dialog->findChild<QLineEdit*>("SecondField")->clear();
      QVERIFY(ok->isEnabled());
    }
    // With a comma between fields, a comma inside a number could not be told apart, so this
    // pairing is refused until another delimiter is chosen.
    dialog->findChild<QCheckBox*>("DecimalComma")->setChecked(true);  // with the ',' delimiter
    QVERIFY(dialog->findChild<QLabel*>("FormatNote")->text().contains("--decimal-comma needs another --delimiter"));
    QVERIFY(!ok->isEnabled());
    dialog->reject();

    // A UTF-8 file: its names shown as such, and one typed in matches.
    writeFile(tmp.filePath("utf8.csv"), "Nr;K\xC3\xB6ln;L\xC3\xA4nge;Breite\r\n1;Dom;6,958281;50,941278\r\n"
                                        "2;Rathaus;6,958889;50,938056\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile("utf8.csv");
    dialog = openDialog();
    QVERIFY(dialog);
    // Index 1 is the semicolon. It is chosen before the decimal comma is ticked, which avoids the
    // refused pairing on the way.
    dialog->findChild<QComboBox*>("Delimiter")->setCurrentIndex(1);
    dialog->findChild<QCheckBox*>("DecimalComma")->setChecked(true);
    dialog->findChild<QCheckBox*>("Header")->setChecked(true);
    dialog->findChild<QLineEdit*>("FirstField")->setText(QString::fromUtf8("L\xC3\xA4nge"));
    dialog->findChild<QLineEdit*>("SecondField")->setText("Breite");
    auto* utf8Preview = dialog->findChild<QTableWidget*>("Preview");
    QVERIFY(utf8Preview->horizontalHeaderItem(1)->text().contains(QString::fromUtf8("K\xC3\xB6ln")));
    // The preview has one column for each field, then three more: what the coordinates read as,
    // the output and the finding. Four fields take columns 0 to 3, so column 5 is the output.
    // Longitude 6,958281 is read with its comma and falls in zone 32.
    QCOMPARE(utf8Preview->item(0, 5)->text(), QString("32;1;Dom;356558,858;5645279,727"));
    QVERIFY(!dialog->findChild<QLabel*>("FormatNote")->text().contains("no field named"));
    dialog->reject();

    // Records of hundreds of fields: the preview shows fifty and says so.
    QByteArray wide;
    for (int r = 0; r < 3; ++r) {
      // The comma goes before every field but the first, which gives exactly 200 fields without a
      // trailing empty one.
      for (int f = 0; f < 200; ++f) wide += (f ? "," : "") + QByteArray::number(f + r);
      wide += "\r\n";
    }
    writeFile(tmp.filePath("wide.csv"), wide);
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile("wide.csv");
    dialog = openDialog();
    QVERIFY(dialog);
    // 53 is the 50 shown fields plus the three columns for reading, output and finding.
    QCOMPARE(dialog->findChild<QTableWidget*>("Preview")->columnCount(), 53);
    QVERIFY(dialog->findChild<QLabel*>("FormatNote")->text().contains("first 50 fields of 200"));
    dialog->reject();

    // A file that reads two ways: Detect fills in no fields and says so.
    writeFile(tmp.filePath("two.csv"), "4453.5141 01340.2381 123.4\n4453.6002 01340.1100 13.0\n");
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile("two.csv");
    dialog = openDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("Detect"), Qt::LeftButton);
    QVERIFY2(dialog->findChild<QLabel*>("FormatNote")->text().contains("reads two ways"),
             qPrintable(dialog->findChild<QLabel*>("FormatNote")->text()));
    QCOMPARE(dialog->findChild<QLineEdit*>("FirstField")->text(), QString());
    QCOMPARE(dialog->findChild<QLineEdit*>("SecondField")->text(), QString());
    // Detect reads the file again: one that has gone says so.
    QFile::remove(tmp.filePath("two.csv"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("Detect"), Qt::LeftButton);
    QVERIFY2(dialog->findChild<QLabel*>("FormatNote")->text().startsWith("The file cannot be read"),
             qPrintable(dialog->findChild<QLabel*>("FormatNote")->text()));
    dialog->reject();
  }

  void aHeldFormatGreysWhatItOverridesAndOneLinkDropsIt() {
    QTemporaryDir tmp;
    // With 120 letters and the extension the name alone is too long for the path label, which
    // forces the shortening tested below.
    const QString longName = QString(120, 'p') + ".csv";
    writeFile(tmp.filePath(longName), "Nr;Lon;Lat\r\n1;13.405;52.52\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile(longName);
    const char* overridden[] = {"Check1", "Check2", "Check3"};
    // The starting point for the checks after OK: the same three boxes are enabled now, disabled
    // while a format is held, and enabled again once it is dropped.
    for (const char* box : overridden) QVERIFY2(find<QCheckBox>(box)->isEnabled(), box);
    auto* foot = find<QLabel>("Label6");
    QVERIFY(foot->focusPolicy() & Qt::TabFocus);  // its link is reached with Tab
    QVERIFY2(foot->accessibleName().contains("Review"), qPrintable(foot->accessibleName()));

    click("Command8");
    QDialog* dialog = nullptr;
    for (QDialog* d : w->findChildren<QDialog*>("FileFormat")) {
      if (d->isVisible()) dialog = d;
    }
    QVERIFY(dialog);
    // Keyboard: the preview is one Tab stop, every setting has a mnemonic.
    QVERIFY(!dialog->findChild<QTableWidget*>("Preview")->tabKeyNavigation());
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      // A label with a buddy names a setting, and its ampersand marks the key that moves focus
      // there. Labels without one, such as the note, are plain text and are skipped.
      if (label->buddy()) QVERIFY2(label->text().contains('&'), qPrintable(label->text()));
    }
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
      QVERIFY2(box->text().contains('&'), qPrintable(box->text()));
      // The ampersand belongs to the visible caption alone; in the accessible name it would be
      // read out.
      QVERIFY2(!box->accessibleName().contains('&'), qPrintable(box->accessibleName()));
    }
    // A long path is elided, whole in its tooltip; the dialog fits the screen.
    auto* path = dialog->findChild<QLabel*>("FormatPath");
    QVERIFY(path->text().size() < path->toolTip().size() && path->toolTip().endsWith(longName));
    // expandedTo takes the larger width and the larger height. The result equals the screen's size
    // only if the dialog exceeds it in neither: a dialog of 900 by 500 on a screen of 800 by 600
    // would give 900 by 600 and fail.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().size().expandedTo(dialog->size()) ==
            QGuiApplication::primaryScreen()->availableGeometry().size());
    dialog->findChild<QComboBox*>("Delimiter")->setCurrentIndex(1);
    dialog->findChild<QCheckBox*>("Header")->setChecked(true);
    dialog->findChild<QLineEdit*>("FirstField")->setText("Lon");
    dialog->findChild<QLineEdit*>("SecondField")->setText("Lat");
    auto* preview = dialog->findChild<QTableWidget*>("Preview");
    QCOMPARE(preview->rowCount(), 1);
    // The file changed on disk: the preview reads it again.
    writeFile(tmp.filePath(longName), "Nr;Lon;Lat\r\n1;13.405;52.52\r\n2;16.37;48.21\r\n");
    // Ticking Quotes is just a change of setting that makes the preview refresh. The count going
    // from 1 to 2 shows that it read the file again instead of reusing the earlier bytes.
    dialog->findChild<QCheckBox*>("Quotes")->setChecked(true);
    QCOMPARE(preview->rowCount(), 2);
    // Setting and file are both put back, so that the run below converts one record without
    // quoting.
    dialog->findChild<QCheckBox*>("Quotes")->setChecked(false);
    writeFile(tmp.filePath(longName), "Nr;Lon;Lat\r\n1;13.405;52.52\r\n");
    // The written fields the dialog adds: the MGRS reference and the scale.
    dialog->findChild<QCheckBox*>("Mgrs")->setChecked(true);
    dialog->findChild<QCheckBox*>("Scale")->setChecked(true);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog->isVisible());

    // Held: its boxes greyed, the foot line says so in its accessible name.
    for (const char* box : overridden) QVERIFY2(!find<QCheckBox>(box)->isEnabled(), box);
    QVERIFY2(foot->accessibleName().contains("use its File Format"), qPrintable(foot->accessibleName()));
    QVERIFY(!foot->accessibleName().contains("<a"));
    runBatch("Command3");
    takeBox("RunReport");
    QFile out(tmp.filePath(QString(120, 'p') + "_UTM.csv"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The reference ends in the last five digits of the whole metres: 391779 gives 91779 and
    // 5820072 gives 20072. Here the coordinate columns are named easting and northing, while a run
    // by the boxes keeps the file's own header names.
    QCOMPARE(out.readAll(), QByteArray("zone;mgrs;Nr;easting;northing;scale\r\n"
                                       "33;33UUU9177920072;1;391779.259;5820072.159;0.9997437587\r\n"));
    // Dropped: the window as laid out again.
    emit foot->linkActivated("drop");
    for (const char* box : overridden) QVERIFY2(find<QCheckBox>(box)->isEnabled(), box);
    QVERIFY(!foot->text().contains("use its File Format"));
  }

  void theFileFormatDialogDetectsPreviewsAndConverts() {
    // A semicolon file with decimal commas: the window offers the dialog,
    // and never changes the layout by itself; a clean file gets no offer.
    QTemporaryDir tmp;
    // Latitude comes before longitude here, and the numbers use decimal commas. The fourth record
    // breaks that rule with 52.52, to have one record that must be reported.
    const QByteArray semi = "Nr;Name;Lat;Lon;H\r\n1;Dom;50,941278;6,958281;53,2\r\n2;Hafen;53,5438;9,9661;2,0\r\n"
                            "3;Alpe;47,4211;10,9854;2962\r\n4;Bad;52.52;13,405;x\r\n";
    writeFile(tmp.filePath("semi.csv"), semi);
    writeFile(tmp.filePath("clean.csv"), "16.37,48.21\r\n105,0\r\n");
    QVERIFY(w->changeFolder(tmp.path()));
    const bool header = find<QCheckBox>("Check1")->isChecked();
    // Read by the boxes as they start (a header, a lead field) the clean file
    // loses a point and its longitude: offered, in words.
    find<QCheckBox>("Check1")->setChecked(true);
    find<QCheckBox>("Check2")->setChecked(true);
    clickFile("clean.csv");
    QVERIFY2(find<QLabel>("Label6")->text().contains("no header line, the coordinates in fields 1 and 2"),
             qPrintable(find<QLabel>("Label6")->text()));
    // Boxes that read it as it is: no offer.
    find<QCheckBox>("Check1")->setChecked(false);
    find<QCheckBox>("Check2")->setChecked(false);
    // Choosing another file and coming back makes the window judge clean.csv afresh with the boxes
    // as they are now. Clicking the row that is already current might change nothing.
    clickFile("semi.csv");
    clickFile("clean.csv");
    QCOMPARE(find<QLabel>("Label6")->text(), QString());
    find<QCheckBox>("Check1")->setChecked(header);
    clickFile("semi.csv");
    QVERIFY2(find<QLabel>("Label6")->text().contains("';' between fields, decimal commas"),
             qPrintable(find<QLabel>("Label6")->text()));
    QCOMPARE(find<QCheckBox>("Check1")->isChecked(), header);  // the boxes stay as they are

    // The dialog: Detect fills the settings, the preview shows the file's
    // own records and what they convert to.
    click("Command8");
    auto* dialog = w->findChild<QDialog*>("FileFormat");
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QTest::mouseClick(dialog->findChild<QPushButton*>("Detect"), Qt::LeftButton);
    auto* preview = dialog->findChild<QTableWidget*>("Preview");
    QVERIFY(preview);
    QCOMPARE(preview->rowCount(), 4);
    QCOMPARE(preview->item(0, 2)->text(), QString("50,941278"));
    // The fields, what the coordinates read as, the output, the finding
    // (its row marked).
    QCOMPARE(preview->item(0, 5)->text(), QString("longitude 6.958281, latitude 50.941278"));
    // The output keeps the file's order: the latitude column became the northing 5645279,727 and
    // the longitude column the easting 356558,858. The untouched field 53,2 is copied.
    QCOMPARE(preview->item(0, 6)->text(), QString("32;1;Dom;5645279,727;356558,858;53,2"));
    QCOMPARE(preview->item(3, 7)->text(), QString("not-a-number"));
    QVERIFY(preview->verticalHeaderItem(3)->text().contains("look"));
    QVERIFY(!preview->verticalHeaderItem(0)->text().contains("look"));
    // A setting changed changes the preview at once.
    dialog->findChild<QCheckBox*>("DecimalComma")->setChecked(false);
    QVERIFY(preview->item(0, 6)->text() != QString("32;1;Dom;5645279,727;356558,858;53,2"));
    // Ticked again because the format accepted below is the one the run uses.
    dialog->findChild<QCheckBox*>("DecimalComma")->setChecked(true);
    // Lines the run copies stand where they are, greyed, and say why.
    dialog->findChild<QLineEdit*>("Comment")->setText("3;");
    QCOMPARE(preview->rowCount(), 4);
    QCOMPARE(preview->item(2, 0)->text(), QString("3;Alpe;47,4211;10,9854;2962"));
    QCOMPARE(preview->item(2, 7)->text(), QString("comment, copied"));
    // Left in place, the prefix would make the run copy this record instead of converting it, and
    // the expected output would no longer hold.
    dialog->findChild<QLineEdit*>("Comment")->clear();
    // The README's pictures, when asked for: this dialect and blank-separated
    // receiver output.
    if (const QByteArray shots = qgetenv("TARVOLA_SCREENSHOTS"); !shots.isEmpty()) {
      dialog->grab().save(QString::fromLocal8Bit(shots) + "/format-semicolon.png");
    }
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // After OK the dialog may be hidden or already deleted, depending on when the event loop gets
    // to it, so either state ends the wait.
    QTRY_VERIFY(!w->findChild<QDialog*>("FileFormat") || !w->findChild<QDialog*>("FileFormat")->isVisible());
    QVERIFY(find<QLabel>("Label6")->text().startsWith("File runs of this file use its File Format"));

    // A run with the dialog's format writes what tarvola-convert --detect
    // writes: the record with no number left empty, as detection proposes.
    runBatch("Command3");
    takeBox("RunReport");
    QFile out(tmp.filePath("semi_UTM.csv"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The fourth record keeps its number, name and last field, while zone, northing and easting
    // are left empty. A run by the boxes would have used a 0 or a leading number instead.
    QCOMPARE(out.readAll(), QByteArray("zone;Nr;Name;northing;easting;H\r\n32;1;Dom;5645279,727;356558,858;53,2\r\n"
                                       "32;2;Hafen;5933200,688;564016,883;2,0\r\n32;3;Alpe;5253871,993;649748,669;2962\r\n"
                                       ";4;Bad;;;x\r\n"));
    if (const QByteArray shots = qgetenv("TARVOLA_SCREENSHOTS"); !shots.isEmpty()) {
      writeFile(tmp.filePath("gps.txt"), "4453.5141N 06840.2381W 12.5\n  4453.6002N   06840.1100W 13.0\n"
                                         "4460.0000N 06840.2381W 1\n");
      // The csv filter takes effect at a folder change, so it has to be switched off before
      // changeFolder, or gps.txt would not be listed.
      find<QCheckBox>("Check5")->setChecked(false);
      QVERIFY(w->changeFolder(tmp.path()));
      clickFile("gps.txt");
      click("Command8");
      auto* blank = w->findChild<QDialog*>("FileFormat");
      QVERIFY(blank);
      QTest::mouseClick(blank->findChild<QPushButton*>("Detect"), Qt::LeftButton);
      blank->grab().save(QString::fromLocal8Bit(shots) + "/format-blank-ddmm.png");
      blank->close();
    }
  }

  void dropsOfFilesAndFolders() {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a.csv"), "105,0\r\n");
    writeFile(tmp.filePath("b.csv"), "105,0\r\n");
    writeFile(tmp.filePath("notes.txt"), "x");
    QDir(tmp.path()).mkdir("sub");
    const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    // Sends what a real drag delivers, the enter event and then the drop, since a window that
    // refuses the first would not be given the second. Both events are handled before sendEvent
    // returns, so the local data object lives long enough. The point 300, 300 lies inside the
    // window.
    auto drop = [this](const QStringList& paths) {
      QMimeData data;
      QList<QUrl> urls;
      for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
      data.setUrls(urls);
      QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(w.get(), &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent event(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(w.get(), &event);
    };
    drop({tmp.filePath("a.csv")});
    QCOMPARE(w->currentFolder(), folder);
    QVERIFY(find<QLabel>("Label1")->text().endsWith("a.csv"));
    QCOMPARE(takeBox("Notice"), QString());

    drop({tmp.filePath("sub")});
    // Dropping a folder moves the lists there but picks no file, so the label goes on showing
    // a.csv, as the check after the next drop confirms.
    QCOMPARE(w->currentFolder(), folder + "/sub");

    // "csv File" hides it: said, and nothing moves.
    drop({tmp.filePath("notes.txt")});
    QVERIFY(takeBox("Notice").contains("csv File"));
    QCOMPARE(w->currentFolder(), folder + "/sub");
    QVERIFY(find<QLabel>("Label1")->text().endsWith("a.csv"));

    // b.csv is named first in the drop and must win, although a.csv comes first by name. The
    // notice says that the rest was not taken.
    drop({tmp.filePath("b.csv"), tmp.filePath("a.csv")});
    QVERIFY(find<QLabel>("Label1")->text().endsWith("b.csv"));
    QVERIFY(takeBox("Notice").contains("One file is taken at a time"));
  }

  void pasteAList_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<bool>("dms");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("report");  // the start of the box's informative text
    // A forward result line repeats the two input fields and adds zone, easting, northing and
    // hemisphere, parted by tabs and ended by a line feed, whatever line ends and separators the
    // pasted text had.
    QTest::newRow("tabs, CR LF") << "C" << "Text2" << false << false << "105\t0\r\n151.2093\t-33.8688\r\n"
                                 << "105\t0\t48\t500000\t0\tNorth\n"
                                    "151.2093\t-33.8688\t56\t334368.6336\t6250948.3456\tSouth\n"
                                 << "";
    // With Check3 ticked the first field is the latitude. The blank line yields no result line,
    // and the echoed fields keep their pasted order.
    QTest::newRow("commas, a blank line, latitude first")
        << "C" << "Text1" << true << false << "0,105\n\n-33.8688,151.2093"
        << "0\t105\t48\t500000\t0\tNorth\n-33.8688\t151.2093\t56\t334368.6336\t6250948.3456\tSouth\n" << "";
    // In the forward direction text that is no number is converted as 0 and reported, so the line
    // has results. The grid direction in the last row differs: such a line is refused and gets
    // ERROR in both places.
    QTest::newRow("a bad line") << "C" << "Text2" << false << false << "abc,0\n105,0\n"
                                << "abc\t0\t31\t166021.4431\t0\tNorth\n105\t0\t48\t500000\t0\tNorth\n"
                                << "Line 1: The longitude box holds \"abc\", which is not a number.";
    QTest::newRow("dms") << "C" << "Text2" << false << true << "105\u00b0-30'-15\"\t21\u00b0-01'-42.6\"\n105\t0"
                         << "105\u00b0-30'-15\"\t21\u00b0-01'-42.6\"\t48\t552387.9958\t2325384.5255\tNorth\n"
                            "105\t0\t48\t500000\t0\tNorth\n"
                         << "";
    QTest::newRow("comma locale, cells") << "de_DE" << "Text2" << false << false << "151.2093\t-33.8688\n105\t0\n"
                                         << "151.2093\t-33.8688\t56\t334368,6336\t6250948,3456\tSouth\n"
                                            "105\t0\t48\t500000\t0\tNorth\n"
                                         << "";
    QTest::newRow("grid row, a refused line") << "C" << "Text4" << false << false << "500000\t0\nx\t0\n"
                                              << "500000\t0\t 105\t 0\nx\t0\tERROR\tERROR\n"
                                              << "Line 2: The easting box does not hold a number.";
  }
  void pasteAList() {
    QFETCH(QString, locale);
    QFETCH(QString, box);
    QFETCH(bool, swapped);
    QFETCH(bool, dms);
    QFETCH(QString, clipboard);
    QFETCH(QString, result);
    QFETCH(QString, report);
    QLocale::setDefault(QLocale(locale));
    find<QCheckBox>("Check3")->setChecked(swapped);
    find<QCheckBox>("Check4")->setChecked(dms);
    // Sets up the grid row, which needs a zone: 500000 in zone 48 is longitude 105. The geographic
    // rows work out their own zone and are not affected by it.
    click("Command6");
    type("Text3", "48");
    const QString before = text(box.toLatin1());
    QGuiApplication::clipboard()->setText(clipboard);
    QLineEdit* e = find<QLineEdit>(box.toLatin1());
    e->setFocus();
    // Ctrl+Shift+V asks for the list to be converted. The clipboard is compared right afterwards
    // with no wait, so a short list has to be finished by the time the key event returns.
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), result);
    QCOMPARE(text(box.toLatin1()), before);  // the boxes stay as they were
    auto* shown = w->findChild<QMessageBox*>("PasteReport");
    QVERIFY(shown && shown->isVisible());
    if (report.isEmpty()) {
      QCOMPARE(shown->informativeText(), QString());
    } else {
      QVERIFY2(shown->informativeText().startsWith(report), qPrintable(shown->informativeText()));
    }
    shown->close();
  }

  void pasteListInTheBoxMenu() {
    QGuiApplication::clipboard()->setText("105\t0\n105\t0\n");
    QLineEdit* e = find<QLineEdit>("Text1");
    // The menu is requested with the event a right click would cause, given both in the box's
    // coordinates and in the screen's, as the menu is placed by the latter.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(e, &menuEvent);
    QMenu* menu = nullptr;
    // The search is repeated until the menu is there and visible, and it stores the menu in the
    // same expression.
    QTRY_VERIFY((menu = e->findChild<QMenu*>("PointBoxMenu")) && menu->isVisible());
    QAction* paste = menu->findChild<QAction*>("PasteList");
    QVERIFY(paste && paste->isEnabled());
    QVERIFY(menu->actions().size() > 3);  // the usual entries are there too
    paste->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("105\t0\t48\t500000\t0\tNorth\n105\t0\t48\t500000\t0\tNorth\n"));
    QVERIFY(takeBox("PasteReport").startsWith("2 points converted"));
  }

  void aLongPasteKeepsTheWindowResponsive() {
    // 20 000 lines that all have findings: converted off the window's
    // thread, the box lists the first lines and counts the rest.
    QString list;
    for (int i = 0; i < 20000; ++i) list += "abc\t0\n";
    QGuiApplication::clipboard()->setText(list);
    QLineEdit* e = find<QLineEdit>("Text2");
    e->setFocus();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Bounds just the key event, not the conversion. If the list were converted inside the event
    // handler, the window could not repaint or react until it was done.
    QVERIFY2(clock.elapsed() < 500, "the paste returned to the event loop at once");
    QMessageBox* shown = nullptr;
    // The result comes through the event loop, which this wait keeps running. The limit of a
    // minute leaves room for slow machines and says nothing about the expected time.
    QTRY_VERIFY_WITH_TIMEOUT((shown = w->findChild<QMessageBox*>("PasteReport")) && shown->isVisible(), 60000);
    QCOMPARE(shown->text(), QString("20000 points converted; the results are on the clipboard."));
    const QStringList first = shown->informativeText().split('\n');
    // Five findings and one closing line make 6, and 20000 - 5 leaves the 19995 it counts.
    QCOMPARE(first.size(), 6);
    QCOMPARE(first.last(), QString("\u2026and 19995 more"));
    // The detailed text goes further and lists 1000 lines, so its remainder is 20000 - 1000 =
    // 19000.
    QVERIFY(shown->detailedText().endsWith("\u2026and 19000 more"));
    // Each result line ends in a line feed, so the count shows that no input line was lost. The
    // report lists a few findings, but the clipboard gets all the results.
    QCOMPARE(QGuiApplication::clipboard()->text().count('\n'), 20000);
    QVERIFY(find<QPushButton>("Command2")->isEnabled());
    shown->close();
  }

  void aPasteThatConvertsNothingLeavesTheClipboard() {
    // The grid row with no zone typed: every line is refused.
    QGuiApplication::clipboard()->setText("500000\t0\n500000\t0\n");
    // Command6 puts the caption into the zone box, and nothing is typed over it. One bad zone thus
    // refuses every line, though the coordinates themselves are good.
    click("Command6");
    QLineEdit* e = find<QLineEdit>("Text4");
    e->setFocus();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("500000\t0\n500000\t0\n"));
    auto* shown = w->findChild<QMessageBox*>("PasteReport");
    QVERIFY(shown && shown->isVisible());
    QVERIFY(shown->text().startsWith("No point could be converted"));
    QVERIFY(shown->informativeText().contains("zone box"));
    shown->close();
  }

  void aOneLinePasteIsAnOrdinaryPaste() {
    QGuiApplication::clipboard()->setText("16.37");
    QLineEdit* e = find<QLineEdit>("Text2");
    // Emptied first so that the box holds the pasted text alone. A single line must not start a
    // list conversion, even with the list shortcut.
    e->clear();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e->text(), QString("16.37"));
    QCOMPARE(takeBox("PasteReport"), QString());
  }

  void batchThroughTheLists() {
    QTemporaryDir tmp;
    // Name and extension in capitals test the filter, which must ignore case, and the output name,
    // which must keep it: the result is PTS_UTM.CSV.
    writeFile(tmp.filePath("PTS.CSV"), "lon,lat\r\n105,0\r\n");
    writeFile(tmp.filePath("notes"), "");
    QDir(tmp.path()).mkdir("sub");

    // Into the folder through a double-click on its entry in the folder list.
    QVERIFY(w->changeFolder(QFileInfo(tmp.path()).dir().path()));
    QListWidget* dirs = find<QListWidget>("Dir1");
    const auto entries = dirs->findItems(QFileInfo(tmp.path()).fileName(), Qt::MatchEndsWith);
    QVERIFY(!entries.isEmpty());
    dirs->scrollToItem(entries[0]);
    const QPoint at(8, dirs->visualItemRect(entries[0]).center().y());
    // A plain click selects the entry, and the double-click then enters it. The folder change is
    // waited for, since it need not be complete when the mouse event returns.
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(w->currentFolder(), QFileInfo(tmp.path()).canonicalFilePath());
    QCOMPARE(find<QListWidget>("File1")->count(), 1);  // "*.csv", without regard to case

    // "csv File" acts only at the next folder change.
    find<QCheckBox>("Check5")->setChecked(false);
    QCOMPARE(find<QListWidget>("File1")->count(), 1);
    QVERIFY(w->changeFolder(tmp.path()));
    // PTS.CSV and notes make two; the folder sub belongs to the other list and is not counted.
    QCOMPARE(find<QListWidget>("File1")->count(), 2);

    // No file chosen yet: a message, and nothing changes.
    runBatch("Command3");
    QVERIFY(!takeFailure().isEmpty());
    QCOMPARE(find<QLabel>("Label5")->text(), QString());

    clickFile("PTS.CSV");
    const QString input = QDir(w->currentFolder()).filePath("PTS.CSV");
    QCOMPARE(find<QLabel>("Label1")->text(), QDir::toNativeSeparators(input));
    find<QCheckBox>("Check2")->setChecked(false);  // no point numbers in this file
    runBatch("Command3");
    QCOMPARE(takeFailure(), QString());
    const QString output = QDir(w->currentFolder()).filePath("PTS_UTM.CSV");
    QCOMPARE(find<QLabel>("Label5")->text(), QDir::toNativeSeparators(output));
    QFile out(output);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The header gets a zone column and keeps the names lon and lat over the grid values. The data
    // line closes with a comma because nothing follows the coordinates.
    QCOMPARE(out.readAll(), QByteArray("zone,lon,lat\r\n48,500000,0,\r\n"));
    QCOMPARE(find<QLabel>("Label5")->accessibleDescription(), QString("Done: 1 line written."));
    QVERIFY(find<QWidget>("Image1")->isVisible());

    // Back to geographic, the zone column read as the lead: the zone box is
    // revealed, and must hold a number.
    find<QLabel>("Label5")->clear();
    // The input now starts with the zone column. Ticking the lead box makes it a field to carry
    // along, and the zone used for converting comes from Text6, which is why the first try is
    // refused.
    find<QCheckBox>("Check2")->setChecked(true);
    clickFile("PTS_UTM.CSV");
    click("Command7");
    QVERIFY(find<QWidget>("Text6")->isVisible() && find<QWidget>("Command4")->isVisible());
    runBatch("Command4");
    QVERIFY(takeFailure().contains("zone"));
    QCOMPARE(find<QLabel>("Label5")->text(), QString());
    QVERIFY(!QFile::exists(QDir(w->currentFolder()).filePath("PTS_UTM_GEO.CSV")));
    type("Text6", "48");
    runBatch("Command4");
    QCOMPARE(takeFailure(), QString());
    QFile back(QDir(w->currentFolder()).filePath("PTS_UTM_GEO.CSV"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    // The lead 48 is carried over unchanged. The angles have a blank in place of a minus sign, as
    // in the boxes.
    QCOMPARE(back.readAll(), QByteArray("zone,lon,lat\r\n48, 105, 0,\r\n"));
  }

  // Every golden batch run through the window's boxes and buttons: the
  // header and lead boxes, "NE_(Lat Long)" and DMS in both directions, the
  // zone box and the South button; the same bytes, or a failure message.
  void fileRunsOverTheGoldenSettings_data() {
    QTest::addColumn<int>("row");
    const auto rows = tarvola::testing::ReadGoldenTable("batch/MANIFEST.tsv");
    // Only the row number goes into the data table. The test reads the manifest again and takes
    // that row, so both must see the same file.
    for (std::size_t i = 0; i < rows.size(); ++i) QTest::newRow(rows[i].at("id").c_str()) << int(i);
  }
  void fileRunsOverTheGoldenSettings() {
    QFETCH(int, row);
    const auto r = tarvola::testing::ReadGoldenTable("batch/MANIFEST.tsv").at(std::size_t(row));
    const QString batchDir = QString::fromStdString(tarvola::testing::GoldenDir() + "/batch/");
    QTemporaryDir tmp;
    runManifestRow(r, batchDir, tmp);
    // The checks in runManifestRow end that helper and not this test. Without this line a failed
    // set-up would be followed by misleading failures about the output.
    if (QTest::currentTestFailed()) return;
    const std::string expected = r.at("expected");
    // rfind with position 0 can match only at the very start, so this is a prefix test. Such rows
    // name no expected file and want a failure message instead.
    if (expected.rfind("ERROR:", 0) == 0) {
      QVERIFY(!takeFailure().isEmpty());
      return;
    }
    QCOMPARE(takeFailure(), QString());
    takeBox("RunReport");
    // The tooltip holds the complete output path, while the label's text may be shortened and
    // could not be opened.
    const QString output = find<QLabel>("Label5")->toolTip();
    QFile out(output), want(batchDir + QString::fromStdString(expected));
    QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(output));
    QVERIFY(want.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so line ends and trailing separators count as well.
    QCOMPARE(out.readAll(), want.readAll());
  }

  // Every report sample through the window: the report box lists the first
  // five findings in input order, and "…" when there are more.
  void reportBoxShowsTheFirstFive_data() {
    QTest::addColumn<int>("row");
    const auto rows = tarvola::testing::ReadGoldenTable("report/MANIFEST.tsv");
    for (std::size_t i = 0; i < rows.size(); ++i) QTest::newRow(rows[i].at("id").c_str()) << int(i);
  }
  void reportBoxShowsTheFirstFive() {
    QFETCH(int, row);
    const auto r = tarvola::testing::ReadGoldenTable("report/MANIFEST.tsv").at(std::size_t(row));
    const QString reportDir = QString::fromStdString(tarvola::testing::GoldenDir() + "/report/");
    QTemporaryDir tmp;
    runManifestRow(r, reportDir, tmp);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(takeFailure(), QString());
    const auto findings = tarvola::testing::FindingList(r.at("findings"));
    auto* box = w->findChild<QMessageBox*>("RunReport");
    if (findings.empty()) {
      // A report box may not exist at all or be hidden from earlier use; both mean that nothing
      // was reported.
      QVERIFY(!box || !box->isVisible());
      return;
    }
    QVERIFY(box && box->isVisible());
    QStringList shown = box->informativeText().split('\n');
    const std::size_t first = std::min<std::size_t>(5, findings.size());
    // Up to five findings give one line each, and more add the ellipsis line: 3 findings make 3
    // lines, 5 make 5, and 7 make 6.
    QCOMPARE(shown.size(), qsizetype(first + (findings.size() > 5 ? 1 : 0)));
    for (std::size_t i = 0; i < first; ++i) {
      const std::uint64_t line = findings[i].first;
      // Line number 0 marks a finding about the zone, which belongs to the whole run and to no
      // input line, so its text starts differently.
      const QString lead = line == 0 ? QString("The zone") : QString("Line %1:").arg(line);
      QVERIFY2(shown[qsizetype(i)].startsWith(lead), qPrintable(shown[qsizetype(i)] + " / " + lead));
    }
    if (findings.size() > 5) QCOMPARE(shown.back(), QString("\u2026"));
    takeBox("RunReport");
  }

  // A run held at its first write shows the progress dialog; Cancel stops it
  // and leaves the earlier output and no temporary file.
  void longRunShowsProgressAndCancels() {
    QTemporaryDir tmp;
    const QString input = tmp.filePath("pts.csv");
    const QString output = tmp.filePath("pts_UTM.csv");
    writeFile(input, "pt,lon,lat\r\n1,105,0\r\n2,17.25,-33.5\r\n");
    // An output from before, with contents no conversion would produce, makes it visible if the
    // cancelled run replaces or truncates it.
    writeFile(output, "earlier");
    Gate gate;
    const OpenAtExit opener{gate};
    tarvola::testing::FaultyOutputFileSystem slow;
    // Set before the run starts. With no delay the dialog appears while the first write is held,
    // so the test need not keep the run going for a set time.
    w->setProgressDelay(0);
    startHeldRun(tmp, gate, slow);
    QVERIFY(w->batchRunning());
    QVERIFY(!find<QPushButton>("Command3")->isEnabled());
    // The button for a single point is locked too, not just the one that started the run.
    QVERIFY(!find<QPushButton>("Command2")->isEnabled());
    QProgressDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w->findChild<QProgressDialog*>("BatchProgress")) && dialog->isVisible());
    // Not modal, so that the window manager's close of the main window reaches it.
    QCOMPARE(dialog->windowModality(), Qt::NonModal);

    // Cancel comes while the worker is held and the gate opens afterwards. In the other order the
    // short run could finish before the click and there would be nothing to cancel.
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    gate.open();
    QTRY_VERIFY(!w->batchRunning());
    QVERIFY(find<QPushButton>("Command3")->isEnabled());
    QVERIFY(find<QLabel>("Label5")->text().startsWith("Cancelled"));
    QVERIFY(!find<QWidget>("Image1")->isVisible());
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // The input and the earlier output make two. A third file would be one the cancelled run left
    // behind.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).size(), 2);
    QTRY_VERIFY(!w->findChild<QProgressDialog*>("BatchProgress"));

    // A short run afterwards shows no dialog and completes.
    w->setOutputFileSystem(nullptr);
    w->setProgressDelay(500);
    runBatch("Command3");
    QVERIFY(!w->findChild<QProgressDialog*>("BatchProgress"));
    QCOMPARE(find<QLabel>("Label5")->text(), QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath()));
    QVERIFY(find<QWidget>("Image1")->isVisible());
  }

  // Real close events while the progress dialog is shown: closing the dialog
  // (its title-bar button or Escape) is Cancel and the window stays; closing
  // the main window cancels, cleans up, then closes.
  void closingWhileTheProgressDialogIsShown_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("dialog close button") << "dialog";
    QTest::newRow("dialog Escape") << "escape";
    QTest::newRow("main window close button") << "window";
  }
  void closingWhileTheProgressDialogIsShown() {
    QFETCH(QString, how);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("pts.csv"), "pt,lon,lat\r\n1,105,0\r\n");
    writeFile(tmp.filePath("pts_UTM.csv"), "earlier");
    Gate gate;
    const OpenAtExit opener{gate};
    tarvola::testing::FaultyOutputFileSystem slow;
    w->setProgressDelay(0);
    startHeldRun(tmp, gate, slow);
    QProgressDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w->findChild<QProgressDialog*>("BatchProgress")) && dialog->isVisible());
    if (how == "dialog") {
      // Sending the event reaches the dialog the way its title-bar button would, whereas hiding it
      // from code would bypass its handling of a close.
      QCloseEvent close;
      QCoreApplication::sendEvent(dialog, &close);
    } else if (how == "escape") {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      QCloseEvent close;
      QCoreApplication::sendEvent(w.get(), &close);
      // The window refuses this close and has to remember it: once the run is gone it closes by
      // itself, which the last part of the test waits for.
      QVERIFY(!close.isAccepted());  // not before the clean-up
    }
    gate.open();
    QTRY_VERIFY(!w->batchRunning());
    // Hidden files are included, so a temporary file with a leading dot would be counted too.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QFile earlier(tmp.filePath("pts_UTM.csv"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    if (how == "window") {
      QTRY_VERIFY(!w->isVisible());
    } else {
      QVERIFY(w->isVisible());
      QVERIFY(find<QLabel>("Label5")->text().startsWith("Cancelled"));
    }
  }

  void closingDuringARunCancelsItFirst() {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("pts.csv"), "pt,lon,lat\r\n1,105,0\r\n");
    Gate gate;
    const OpenAtExit opener{gate};
    tarvola::testing::FaultyOutputFileSystem slow;
    // The progress delay is left at its start value, so this closes the window whether or not a
    // dialog is up yet.
    startHeldRun(tmp, gate, slow);
    w->close();
    QVERIFY(w->isVisible());  // still cleaning up
    gate.open();
    QTRY_VERIFY(!w->isVisible());
    // There was no earlier output here, so the cancelled run must leave the input as the one file
    // in the folder.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"pts.csv"});
  }

  // The Map window: the last conversion's points, named and described in
  // words, each point told of by a click or from the keyboard.
  void theMapShowsTheLastConversionsPoints() {
    type("Text2", "16.37");
    type("Text1", "48.21");
    click("Command2");
    click("Command9");
    tarvola::ui::MapWindow* map = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets()) {
      if (auto* m = qobject_cast<tarvola::ui::MapWindow*>(t); m && m->isVisible()) map = m;
    }
    QVERIFY(map);
    QVERIFY(QTest::qWaitForWindowExposed(map));
    QCOMPARE(map->accessibleName(), QString("Map"));
    // One decimal is shown: 48.21 becomes 48.2 and 16.37 becomes 16.4.
    QCOMPARE(map->accessibleDescription(), QString::fromUtf8("1 point at 48.2\u00B0 N, 16.4\u00B0 E"));

    QTemporaryDir tmp;
    // Line ends as the run counts them: a lone CR ends a line too.
    writeFile(tmp.filePath("pts.csv"), "16.37,48.21\r\n16.40,48.30\rabc,48.3\n");
    QVERIFY(w->changeFolder(tmp.path()));
    clickFile("pts.csv");
    find<QCheckBox>("Check1")->setChecked(false);
    find<QCheckBox>("Check2")->setChecked(false);
    runBatch("Command3");
    // The map stays open and follows the new run. The longitude abc was converted as 0, which is
    // why the range begins at 0.0 E; the latitudes run from 48.21 to 48.30. The wait is needed
    // because the map may be updated after the run has ended.
    QTRY_COMPARE(map->accessibleDescription(),
                 QString::fromUtf8("3 points between 48.2\u00B0 N and 48.3\u00B0 N, 0.0\u00B0 E and 16.4\u00B0 E; 1 flagged"));
    tarvola::ui::MapView* view = map->view();
    QCOMPARE(view->drawing().points.size(), std::size_t{3});
    QVERIFY(view->drawing().points.back().flagged);

    // From the keyboard: n picks the first point, + zooms in.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_N);
    QVERIFY2(map->details()->text().startsWith("Line 1: 16.37,48.21"), qPrintable(map->details()->text()));
    QVERIFY(map->details()->text().endsWith("; clean"));
    // The view's width is the extent shown, so zooming in makes it smaller.
    const double wide = view->view().width();
    QTest::keyClick(view, Qt::Key_Plus);
    QVERIFY(view->view().width() < wide);
    QTest::keyClick(view, Qt::Key_0);
    // A click on the flagged point tells its line, its fields and its finding.
    const tarvola::map::DrawnPoint flagged = view->drawing().points.back();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(qRound(flagged.at.x), qRound(flagged.at.y)));
    const QString told = map->details()->text();
    QVERIFY2(told.startsWith("Line 3: abc,48.3") && told.contains("not-a-number"), qPrintable(told));

    // While the File Format dialog is open, the map shows its preview's records.
    click("Command8");
    QDialog* dialog = nullptr;
    for (QDialog* d : w->findChildren<QDialog*>("FileFormat")) {
      if (d->isVisible()) dialog = d;
    }
    QVERIFY(dialog);
    // The title changes some time after the dialog opens, so it is polled. The description then
    // covers the same three records as before, now read through the dialog's settings.
    QTRY_VERIFY2(map->windowTitle().contains("File Format preview"), qPrintable(map->windowTitle()));
    QVERIFY2(map->accessibleDescription().startsWith("3 points between 48.2"), qPrintable(map->accessibleDescription()));
    dialog->reject();
    map->close();
  }

  void helpWindowOnTheScreenAndEscapeClosesIt() {
    click("Command5");
    QWidget* help = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets()) {
      if (t->objectName() == "Form1" && t->isVisible()) help = t;
    }
    QVERIFY(help);
    QCOMPARE(help->windowTitle(), QString("Form1"));
    // The help must not be modal: the main window remains usable beside it.
    QVERIFY(w->isEnabled());
    // All of it on the screen where it fits there (an offscreen screen is
    // narrower than the guide), and never off its top or left.
    const QRect room = w->screen()->availableGeometry();
    const QRect frame = help->frameGeometry();
    QVERIFY(frame.left() >= room.left() && frame.top() >= room.top());
    // A frame wider than the available area cannot end inside it, so the right edge is checked
    // only when it fits; height and bottom edge work the same way. Left and top are checked in
    // every case, since the title bar has to stay reachable.
    QVERIFY(frame.width() > room.width() || frame.right() <= room.right());
    QVERIFY(frame.height() > room.height() || frame.bottom() <= room.bottom());
    click("Command5");
    int open = 0;
    // Adds one for each visible help window. The second click on the button must reuse the open
    // one, so the sum stays 1.
    for (QWidget* t : QApplication::topLevelWidgets()) open += t->objectName() == "Form1" && t->isVisible();
    QCOMPARE(open, 1);
    QTest::keyClick(help, Qt::Key_Escape);
    QTRY_VERIFY(!help->isVisible());
  }

  // Focus from the keyboard (and at start) selects the whole text, so typing
  // replaces a caption; a click places the cursor.
  void keyboardFocusSelectsTheText() {
    QLineEdit* lon = find<QLineEdit>("Text2");
    // The first focus arrives when the window system activates the window, which may be after init
    // has returned, so the selection is waited for.
    QTRY_COMPARE(lon->selectedText(), QString("Longitude  (lamb)"));
    QTest::keyClicks(lon, "13.405");
    QTest::keyClick(lon, Qt::Key_Tab);
    QLineEdit* lat = find<QLineEdit>("Text1");
    QTRY_COMPARE(lat->selectedText(), QString("Latitude  (fee)"));
    QTest::keyClicks(lat, "52.52");
    QTest::keyClick(lat, Qt::Key_Return);
    // Had the caption not been selected, the typed digits would have been added to it. Zone 33
    // confirms that the value was read: (13.405 + 180) / 6 = 32.2.
    QCOMPARE(text("Text2"), QString("13.405"));
    QCOMPARE(text("Text3"), QString("33"));
    QCOMPARE(takeBox("PointWarning"), QString());
    QLineEdit* east = find<QLineEdit>("Text4");
    QTest::mouseClick(east, Qt::LeftButton, {}, QPoint(10, east->height() / 2));
    // Gives a selection that is made with a short delay the time to happen. Without the pause the
    // check for no selection could pass too early.
    QTest::qWait(20);
    QVERIFY(east->selectedText().isEmpty());
    // A click into a box that still holds its caption selects it, as the
    // keyboard does: typing replaces it.
    click("Command6");
    QLineEdit* zone = find<QLineEdit>("Text3");
    // The box must hold exactly its caption for this case. Text4 above held a converted number,
    // and there the click just placed the cursor.
    zone->setText("Zone");
    QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(10, zone->height() / 2));
    QTRY_COMPARE(zone->selectedText(), QString("Zone"));
    QTest::keyClicks(zone, "33");
    QCOMPARE(zone->text(), QString("33"));
  }

  void aWindowThatCannotGrowOffersNoMaximise() {
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes fix the window's size, so a maximise button would have
    // nothing to do.
    QCOMPARE(w->minimumSize(), w->maximumSize());
  }

  void returnClicksTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    for (const char* b : {"Command2", "Command6", "Command1", "Command3", "Command7", "Command4", "Command5"}) {
      QTest::newRow(b) << b;
    }
  }
  void returnClicksTheFocusedButton() {
    QFETCH(QString, button);
    // Command1 and Command4 start hidden and could not take the focus, so both reverse directions
    // are opened first for all rows.
    click("Command6");
    click("Command7");
    QPushButton* b = find<QPushButton>(button.toLatin1());
    QSignalSpy clicked(b, &QPushButton::clicked);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    // The file buttons may start a run and the others do not; the wait covers both. Most of them
    // have no usable input here, so a failure message can appear, and it is closed to let the key
    // below reach the button.
    QTRY_VERIFY(!w->batchRunning());
    takeFailure();
    b->setFocus();
    // Key_Enter is the key on the number pad, a different code from Key_Return, so each needs its
    // own press. The spy goes on counting, hence 2.
    QTest::keyClick(b, Qt::Key_Enter);
    QCOMPARE(clicked.count(), 2);
    QTRY_VERIFY(!w->batchRunning());
    takeFailure();
  }

  void theHighlightedFileIsTheSelectedFile() {
    QTemporaryDir tmp;
    for (const char* name : {"a.csv", "b.csv", "c.csv", "d.csv"}) writeFile(tmp.filePath(name), "1,2\n");
    QVERIFY(w->changeFolder(tmp.path()));
    QListWidget* files = find<QListWidget>("File1");
    files->setFocus(Qt::TabFocusReason);
    QCOMPARE(find<QLabel>("Label1")->text(), QString());  // focus alone picks nothing
    clickFile("a.csv");
    const QString folder = QDir(w->currentFolder()).path();
    // The steps build on each other: from a.csv Down gives b, End gives d, Up gives c and Home
    // gives a. How far Page Down goes depends on the height of the list, so its row has no name
    // and the label is compared with the current item.
    const struct { Qt::Key key; const char* file; } steps[] = {
        {Qt::Key_Down, "b.csv"}, {Qt::Key_End, "d.csv"}, {Qt::Key_Up, "c.csv"}, {Qt::Key_Home, "a.csv"},
        {Qt::Key_PageDown, nullptr}};
    for (const auto& step : steps) {
      QTest::keyClick(files, step.key);
      const QString expected = step.file ? step.file : files->currentItem()->text();
      QCOMPARE(find<QLabel>("Label1")->text(), QDir::toNativeSeparators(QDir(folder).filePath(expected)));
    }
    QTest::keyClicks(files, "b");  // type-ahead
    QCOMPARE(find<QLabel>("Label1")->text(), QDir::toNativeSeparators(QDir(folder).filePath("b.csv")));
    // A folder change keeps the label.
    QVERIFY(w->changeFolder(QFileInfo(tmp.path()).dir().path()));
    // Label1 stands for the chosen file and not for what the list shows, so it outlives the folder
    // change.
    QVERIFY(find<QLabel>("Label1")->text().endsWith("b.csv"));
  }

  void folderListByNameAndTheShownFolderHighlighted() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("alpha");
    QDir(tmp.path()).mkdir("gamma");
    QVERIFY(w->changeFolder(tmp.path()));
    QListWidget* dirs = find<QListWidget>("Dir1");
    // Type-ahead matches from the first character, so names indented with blanks could not be
    // reached by typing them.
    for (int i = 0; i < dirs->count(); ++i) QVERIFY(!dirs->item(i)->text().startsWith(' '));
    dirs->setFocus();
    QTest::keyClicks(dirs, "gam");
    QCOMPARE(dirs->currentItem()->text(), QString("gamma"));

    // A folder gone when entered: the message, and the highlight back on the
    // folder the lists show.
    QVERIFY(QDir(tmp.path()).rmdir("gamma"));
    emit dirs->itemActivated(dirs->currentItem());
    QTRY_VERIFY(w->findChild<QMessageBox*>("FailureMessage"));
    QVERIFY(!takeFailure().isEmpty());
    // The item keeps its full path under Qt::UserRole, as the visible text may be a bare name such
    // as gamma.
    QCOMPARE(dirs->currentItem()->data(Qt::UserRole).toString(), w->currentFolder());
  }

  void longPathsAreElidedInTheMiddle() {
    QTemporaryDir tmp;
    // Two levels of 60 characters exceed the label's width while each name stays within the usual
    // limits of file systems.
    const QString deep = tmp.filePath(QString(60, 'x') + "/" + QString(60, 'y'));
    QVERIFY(QDir().mkpath(deep));
    writeFile(deep + "/pts.csv", "105,0\r\n");
    QVERIFY(w->changeFolder(deep));
    clickFile("pts.csv");
    QLabel* label = find<QLabel>("Label1");
    const QString full = QDir::toNativeSeparators(QDir(w->currentFolder()).filePath("pts.csv"));
    QCOMPARE(label->toolTip(), full);
    QVERIFY(label->text().contains(QChar(0x2026)));
    QVERIFY(label->text().endsWith("pts.csv"));
    // Measured in pixels with the label's own font, since the number of characters says nothing
    // about the width of proportional text.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), "Selected file: " + full);
  }

  void aNumberInTheWrongFormSaysTheForm() {
    QLocale::setDefault(QLocale("de_DE"));
    click("Command6");
    type("Text4", "391779.2593");
    type("Text5", "5300000");
    type("Text3", "33");
    click("Command1");
    const QString message = takeFailure();
    // Under de_DE the grid boxes refuse a decimal point, and the message shows the typed number
    // with the comma it wants. The longitude and latitude boxes are different: the comma row of
    // pointToUTM accepts a point there.
    QVERIFY2(message.contains("easting") && message.contains("391779,2593"), qPrintable(message));
  }

  void eachBoxComesBeforeTheButtonThatUsesIt() {
    // Hidden widgets are skipped by Tab, so the reverse direction's boxes and buttons have to be
    // revealed before the order is recorded.
    click("Command6");
    click("Command7");
    QStringList order;
    QWidget* at = find<QWidget>("Text2");
    at->setFocus();
    // Each name is noted before Tab is pressed, so Text2 is at index 0. The keys go to whichever
    // widget has the focus at that moment.
    for (int i = 0; i < 23; ++i) {
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY(order.indexOf("Text3") < order.indexOf("Command1"));
    QVERIFY(order.indexOf("Text6") < order.indexOf("Command4"));
    QVERIFY(order.indexOf("Text2") < order.indexOf("Command2") && order.indexOf("Text1") < order.indexOf("Command2"));
    QVERIFY(order.indexOf("Text5") < order.indexOf("Command1"));
  }

  // Every caption fits its control in the fonts the install step installs.
  void captionsFitTheirControls() {
    for (const tarvola::ui::FormControl& entry : tarvola::ui::FormControls()) {
      if (!entry.caption) continue;
      QWidget* c = find<QWidget>(entry.name);
      const QFontMetrics metrics(c->font());
      const int textWidth = metrics.horizontalAdvance(QString(entry.caption));
      // Begins as the whole width and loses what the control's style draws around the text. An
      // edit box 153 pixels wide with a frame of 2 keeps 153 - 4 - 4 = 145 for its caption. Labels
      // lose nothing.
      int room = c->width();
      if (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c)) {
        QStyleOptionButton option;
        option.initFrom(c);
        // A tick box and a radio button draw an indicator and a gap before the text, and their
        // indicators can differ in width, so each asks the style for its own.
        room -= c->style()->pixelMetric(qobject_cast<QCheckBox*>(c) ? QStyle::PM_IndicatorWidth
                                                                     : QStyle::PM_ExclusiveIndicatorWidth,
                                        &option, c) +
                c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, c);
      } else if (qobject_cast<QPushButton*>(c)) {
        room -= 2 * c->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, c);
      } else if (qobject_cast<QLineEdit*>(c)) {
        room -= 2 * c->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, c) + 4;
      }
      QVERIFY2(textWidth <= room, qPrintable(QString("%1 \"%2\": %3 px of text in %4 px, font %5")
                                                 .arg(entry.name, entry.caption)
                                                 .arg(textWidth)
                                                 .arg(room)
                                                 .arg(QFontInfo(c->font()).family())));
    }
  }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included at the end
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
