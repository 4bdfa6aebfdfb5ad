// Shows one master-data window on a small sample database, for looking at it by hand:
//   masterdata_demo selector|find|format|tree|workspace|material|material2|designer
// The database lives in a temporary program folder that is removed at the end.
#include "DatabaseObjects.h"
#include "GridColumns.h"
#include "KorvathLookup.h"
#include "KorvathApp.h"
#include "TDM.h"
#include "TKorvathApplication.h"
#include "TfrmBaseFindDialog.h"
#include "TfrmBaseInfo.h"
#include "TfrmBaseTreeViewEditor.h"
#include "TfrmGridFormatSetting.h"
#include "TTreeUtils.h"
#include "TDesignerHook.h"
#include "TListPanel.h"
#include "TfrmMainBaseInfo.h"
#include "TfrmMaterial.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Walks every file below `from`, however deep, and copies it to the same relative path under `to`.
// The parent folders are made first with mkpath because QFile::copy does not create them.
// QFile::copy leaves an existing target alone and reports false, and that result is ignored here.
void CopyFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(f);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(f, target);
  }
}

// Fills the sample tables. The timestamp is taken once, so every material shares the same
// CreateDate. Codes are padded to three digits: i=0 gives M001 and i=5 gives M006. Barcodes are
// NULL when i%3==0, so M001 and M004 have none, and i=1 gives '690123401'. Spec is 6+2i (M6 to
// M16), purchase price 0.5+i and retail price 0.8+1.5i.
void Fill(TDBAgent& a) {
  const QString now = DM->Dialect().DateLiteral(QDateTime::currentDateTime());
  a.ExecSQL(QStringLiteral("insert into MPUnit(UnitName) values('个')"));
  const QStringList names = {QStringLiteral("六角螺栓"), QStringLiteral("平垫圈"), QStringLiteral("弹簧垫圈"),
                             QStringLiteral("内六角螺钉"), QStringLiteral("膨胀螺丝"), QStringLiteral("铆钉")};
  for (int i = 0; i < names.size(); ++i)
    a.ExecSQL(QStringLiteral("insert into Material(MaterialCode, MaterialName, Barcode, UnitId, Spec, PurchasePrice, RetailPrice, "
                             "CreatorId, CreateDate) values('M%1', '%2', %3, 1, 'M%4', %5, %6, 1, %7)")
                  .arg(i + 1, 3, 10, QLatin1Char('0')).arg(names[i])
                  .arg(i % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("'69012340%1'").arg(i))
                  .arg(6 + i * 2).arg(0.5 + i).arg(0.8 + i * 1.5).arg(now));
  // Gives the material whose id is 2 a batch row.
  a.ExecSQL(QStringLiteral("insert into MBatch(MaterialId) values(2)"));
  // One vendor name contains an apostrophe, so vendor names go through QuotedStr instead of being
  // placed between quotes by hand as the material names are.
  const QStringList vendors = {QStringLiteral("华东五金有限公司"), QStringLiteral("O'Brien 贸易行"), QStringLiteral("宏达标准件厂"),
                               QStringLiteral("金鑫紧固件"), QStringLiteral("永安建材")};
  for (const QString& v : vendors)
    a.ExecSQL(QStringLiteral("insert into Vendor(VendorName, Contact, MobilePhone, Address) values(%1, '王经理', '13800000000', '上海市')")
                  .arg(QuotedStr(v)));
  // Returns the new row's identity so a child store can name its parent in TopId. TopId 0 makes a
  // top-level store. The result is two roots, where the first holds two stores and the second of
  // those holds two shelves.
  auto store = [&](const QString& name, int top, int sort) {
    a.ExecSQL(QStringLiteral("insert into MStore(StoreName, TopId, SortNum, Active) values(%1, %2, %3, 1)").arg(QuotedStr(name)).arg(top).arg(sort));
    return a.GetIdentity();
  };
  const int main = store(QStringLiteral("总仓"), 0, 1);
  store(QStringLiteral("原料库"), main, 1);
  const int parts = store(QStringLiteral("配件库"), main, 2);
  store(QStringLiteral("A区货架"), parts, 1);
  store(QStringLiteral("B区货架"), parts, 2);
  store(QStringLiteral("门市部仓库"), 0, 2);
}
}  // namespace

int main(int argc, char** argv) {
  ApplyRegionalFormats();
  TKorvathApplication app(argc, argv);
  TBoxMessages boxes;
  SetMessages(&boxes);
  // Defaults to the selector. Any argument not matched below also falls through to the final
  // selector branch.
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("selector");
  // The temporary folder and the database in it are deleted when `dir` goes out of scope at the
  // end of main.
  QTemporaryDir dir;
  const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
  CopyFolder(bin + QStringLiteral("/SQLScript"), dir.path() + QStringLiteral("/SQLScript"));
  CopyFolder(bin + QStringLiteral("/GridFormat"), dir.path() + QStringLiteral("/GridFormat"));
  // InitApp and the schema hooks run after the application path points at the temporary copy of
  // the scripts and grid formats.
  SetAppPath(dir.path());
  InitApp();
  RegisterSchemaHooks();
  TConnectionInfo info;
  info.type = QXDBT_SQLITE;
  info.database = dir.filePath(QStringLiteral("Korvath.db"));
  DM = new TDM(info);
  // Exits with 1 before any data is written when the SQLite file cannot be opened.
  if (!DM->Connected()) return 1;
  Fill(*DM->DBAgent());

  // Owns the window, which is reset before DM is deleted, so the form is destroyed while the data
  // module still exists.
  std::unique_ptr<QWidget> window;
  if (what == QLatin1String("workspace")) {
    auto* w = new TfrmMainBaseInfo;
    window.reset(w);
    // The delay lets the event loop start first. With `w` as context, the call is dropped if the
    // window is already gone.
    QTimer::singleShot(200, w, [w] {
      w->ChooseEntry(QStringLiteral("物料"));
      w->FList->SetCurrentRow(1);
    });
  } else if (what.startsWith(QLatin1String("material")) || what == QLatin1String("designer")) {
    auto* m = new TfrmMaterial(2);
    window.reset(m);
    QTimer::singleShot(200, m, [m, what] {
      if (what == QLatin1String("material2")) m->pcMain->setCurrentIndex(5);
      if (what == QLatin1String("designer")) {
        m->btnDesignClick();
        m->Designer()->SetControl(m->findChild<QWidget*>(QStringLiteral("dbedtSpec")));
        m->Designer()->SetControl(m->findChild<QWidget*>(QStringLiteral("dbedtWeight")));
        m->Designer()->SetControl(m->dblcmbUnit);
      }
    });
  } else if (what == QLatin1String("tree")) {
    auto* ed = new TfrmStoreTreeEditor;
    ed->FTVEditor->LoadTree(5);
    // MatchRecursive finds the nested store. If it is missing, value(0) yields null and no item
    // becomes current.
    ed->tvData->setCurrentItem(ed->tvData->findItems(QStringLiteral("配件库"), Qt::MatchRecursive).value(0));
    window.reset(ed);
  } else if (what == QLatin1String("format")) {
    window.reset(new TfrmGridFormatSetting(QStringLiteral("TfrmBaseInfoSelector"), QStringLiteral("物料")));
  } else {
    auto* s = new TfrmBaseInfoSelector;
    // Static because the selector keeps the address of `result`, which must outlive this branch.
    static QStringList result;
    // The find demo lists vendors, and every other argument lists materials with the barcode
    // picker condition.
    const TBaseInfo kind = what == QLatin1String("find") ? biVendor : biMaterial;
    const TBaseInfoQuery q = BaseInfoQuery(kind, kind == biMaterial ? MaterialPickerCondition(QStringLiteral("Barcode"), QVariant()) : QString());
    s->LoadData(&result, q.sql, q.caption);
    window.reset(s);
    if (what == QLatin1String("find")) {
      // Builds the find dialog with two filled conditions, parented to the selector, and shows it
      // modelessly beside it.
      QTimer::singleShot(300, s, [s] {
        auto* dlg = new TfrmBaseFindDialog(s->dbgBase, s);
        dlg->findTerm1->cbxField->setCurrentIndex(0);
        dlg->findTerm1->cbxOperator->setCurrentText(QStringLiteral("包含"));
        dlg->findTerm1->edtValue->setText(QStringLiteral("五金"));
        TfrmBaseFindTerm* t2 = dlg->tbAddClick();
        t2->cbxField->setCurrentIndex(1);
        t2->cbxOperator->setCurrentText(QStringLiteral("不等于"));
        t2->edtValue->setText(QStringLiteral("王经理"));
        dlg->move(s->x() + 40, s->y() + 120);
        dlg->show();
      });
    }
  }
  window->move(60, 40);
  window->show();
  // Runs until the last window is closed, then tears down the window, then the data module.
  const int rc = app.exec();
  window.reset();
  delete DM;
  return rc;
}
