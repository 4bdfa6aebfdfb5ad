// The first worksheet of an Excel 97–2003 workbook (.xls): the compound file that holds
// the "Workbook" stream, and the BIFF8 records of that stream that carry cell values,
// texts and the number formats that tell dates. Every read is checked against the data
// it reads from, every chain of sectors against the file's size, and a sheet against
// the format's own limits (65536 rows, 256 columns): a damaged file is refused with a
// message naming it, never read past its end.
#include "KorvathError.h"
#include "TSheetFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cstring>

namespace {
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
// MaxFileBytes is checked against the file's size before readAll. MaxCells limits both the shared
// strings kept and the cells laid out in rows, counting the empty cells padded in before a value.
constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;
constexpr qint64 MaxCells = 8LL * 1024 * 1024;
// Chain stops at either of these values; every other table entry is taken as the next sector
// number.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;

// TXlsDamaged never leaves this file: ReadXlsFirstSheet catches it and rethrows it as
// EKorvathError naming the file, so each message given to Fail is only the part after the colon.
struct TXlsDamaged {
  QString what;
};
[[noreturn]] void Fail(const QString& what) { throw TXlsDamaged{what}; }

// Each reader checks the whole span against the buffer before reading it, so a short or damaged
// record fails instead of reading past the end.
quint8 U8(const QByteArray& d, qsizetype at) {
  if (at < 0 || at >= d.size()) Fail(QStringLiteral("数据不完整"));
  return quint8(d[at]);
}
quint16 U16(const QByteArray& d, qsizetype at) {
  if (at < 0 || at + 2 > d.size()) Fail(QStringLiteral("数据不完整"));
  return qFromLittleEndian<quint16>(d.constData() + at);
}
quint32 U32(const QByteArray& d, qsizetype at) {
  if (at < 0 || at + 4 > d.size()) Fail(QStringLiteral("数据不完整"));
  return qFromLittleEndian<quint32>(d.constData() + at);
}
double F64(const QByteArray& d, qsizetype at) {
  if (at < 0 || at + 8 > d.size()) Fail(QStringLiteral("数据不完整"));
  // The eight bytes are read as one little-endian integer and copied bit for bit into the double,
  // so neither the host's byte order nor alignment affects the value.
  const quint64 bits = qFromLittleEndian<quint64>(d.constData() + at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// ---- the compound file

class TCompoundFile {
public:
  explicit TCompoundFile(QByteArray file) : FFile(std::move(file)) {
    if (FFile.size() < 512) Fail(QStringLiteral("文件头不完整"));
    if (U16(FFile, 0x1C) != 0xFFFE) Fail(QStringLiteral("文件头有误"));
    const int shift = U16(FFile, 0x1E);
    // Only shifts 9 and 12 are accepted, giving 512- or 4096-byte sectors; FSector is a divisor in
    // SectorCount, so it must never be zero.
    if (shift != 9 && shift != 12) Fail(QStringLiteral("扇区大小有误"));
    FSector = 1 << shift;
    FMiniCutoff = U32(FFile, 0x38);
    // the sector allocation table: its first 109 sectors are listed in the header, the
    // rest in a chain of list sectors
    const quint32 fatSectors = U32(FFile, 0x2C);
    // A table that claims more sectors than the file holds is refused before any list is built.
    if (fatSectors > SectorCount()) Fail(QStringLiteral("分配表大小有误"));
    QList<quint32> fatList;
    // Up to 109 table sector numbers come from the header. The rest come from list sectors chained
    // from the header field read next; each holds FSector/4 - 1 entries and, in its last four
    // bytes, the number of the next list sector.
    for (int i = 0; i < 109 && quint32(fatList.size()) < fatSectors; ++i) fatList << U32(FFile, 0x4C + 4 * i);
    quint32 difat = U32(FFile, 0x44);
    for (quint32 hops = 0; quint32(fatList.size()) < fatSectors; ++hops) {
      // hops limits the walk, so a list chain that loops back on itself fails instead of running
      // forever.
      if (difat >= SectorCount() || hops > SectorCount()) Fail(QStringLiteral("分配表链有误"));
      const QByteArray s = Sector(difat);
      for (int i = 0; i < FSector / 4 - 1 && quint32(fatList.size()) < fatSectors; ++i) fatList << U32(s, 4 * i);
      difat = U32(s, FSector - 4);
    }
    for (quint32 sector : fatList) {
      const QByteArray s = Sector(sector);
      // Each table sector adds FSector/4 entries, which is 128 entries for 512-byte sectors.
      for (int i = 0; i < FSector / 4; ++i) FFat << U32(s, 4 * i);
    }
    // The directory chain has no recorded size (-1) and is read whole; it is cut into 128-byte
    // entries.
    FDirectory = Chain(FFat, U32(FFile, 0x30), -1, [this](quint32 n) { return Sector(n); });
    // Find reads the root's mini stream position from the first entry, so at least one whole entry
    // must exist.
    if (FDirectory.size() < 128) Fail(QStringLiteral("目录为空"));
  }

  // A stream by name from the directory; empty when there is none.
  bool Find(const QString& name, QByteArray& data) {
    for (qsizetype at = 0; at + 128 <= FDirectory.size(); at += 128) {
      const int nameBytes = U16(FDirectory, at + 64);
      // The name length counts bytes including a terminating character, so nameBytes/2 - 1
      // characters are read; a length outside 2 to 64 skips the entry.
      if (nameBytes < 2 || nameBytes > 64 || FDirectory[at + 66] != 2) continue;  // 2: a stream
      QString entry;
      for (int i = 0; i < nameBytes / 2 - 1; ++i) entry += QChar(U16(FDirectory, at + 2 * i));
      // Names are compared without regard to case, and the first matching entry wins.
      if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
      const quint32 start = U32(FDirectory, at + 116);
      const quint32 size = U32(FDirectory, at + 120);
      // A size beyond the file is refused here, so the size passed to Chain is never more than the
      // file's length.
      if (size > quint64(FFile.size())) Fail(QStringLiteral("“%1”的大小超出文件").arg(name));
      // Streams at or above the header's cutoff are read from full sectors and smaller ones from
      // the mini stream; with a cutoff of 4096, a 4096-byte stream uses full sectors and a
      // 4095-byte one uses the mini stream.
      if (size >= FMiniCutoff) {
        data = Chain(FFat, start, size, [this](quint32 n) { return Sector(n); });
      } else {
        // small streams live in 64-byte pieces of the root's stream
        const quint32 miniSize = U32(FDirectory, 120);  // the root entry's stream
        if (miniSize > quint64(FFile.size())) Fail(QStringLiteral("小扇区流的大小超出文件"));
        const QByteArray mini = Chain(FFat, U32(FDirectory, 116), miniSize, [this](quint32 n) { return Sector(n); });
        // The mini allocation table is rebuilt for every small stream looked up; its chain starts
        // at a header field and, like the directory, is read whole.
        const QByteArray miniFatBytes = Chain(FFat, U32(FFile, 0x3C), -1, [this](quint32 n) { return Sector(n); });
        QList<quint32> miniFat;
        for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat << U32(miniFatBytes, i);
        data = Chain(miniFat, start, size, [&mini](quint32 n) {
          // Each mini sector number is checked against the mini stream's length before its 64
          // bytes are cut out.
          if (qint64(n) * 64 + 64 > mini.size()) Fail(QStringLiteral("小扇区超出范围"));
          return mini.mid(qsizetype(n) * 64, 64);
        });
      }
      return true;
    }
    return false;
  }

private:
  // Counts the sectors after the 512-byte header, rounding up: with 512-byte sectors a 1536-byte
  // file has 2 and a 1600-byte file has 3.
  quint32 SectorCount() const { return quint32((FFile.size() - 512) / FSector + ((FFile.size() - 512) % FSector ? 1 : 0)); }
  QByteArray Sector(quint32 n) const {
    // Sector n starts at (n + 1) * FSector, so with 512-byte sectors sector 0 starts right after
    // the header at byte 512, and with 4096-byte sectors it starts at byte 4096.
    const qint64 at = (qint64(n) + 1) * FSector;
    if (n >= 0xFFFFFFFA || at >= FFile.size()) Fail(QStringLiteral("扇区%1超出文件").arg(n));
    QByteArray s = FFile.mid(qsizetype(at), FSector);
    if (s.size() < FSector) s.append(QByteArray(FSector - s.size(), '\0'));  // the last sector may be short
    return s;
  }
  // The sectors of a chain, joined and cut to `size` (-1: the whole chain).
  template <class F>
  QByteArray Chain(const QList<quint32>& table, quint32 start, qint64 size, F sector) const {
    QByteArray out;
    // With no size given, the output is capped at the file's length, so a long chain cannot grow
    // past it.
    const qint64 limit = size >= 0 ? size : FFile.size();
    quint32 n = start;
    qint64 hops = 0;
    while (n != EndOfChain && n != FreeSector && out.size() < limit) {
      // No chain can visit more distinct sectors than the table has entries, so more hops than
      // that means the chain loops.
      if (n >= quint32(table.size()) || ++hops > qint64(table.size())) Fail(QStringLiteral("扇区链有误"));
      out += sector(n);
      n = table.at(n);
    }
    if (size >= 0) {
      // A chain that ends before the recorded size counts as damage; a longer one is cut to the
      // size, because the last sector need not be full.
      if (out.size() < size) Fail(QStringLiteral("数据流比目录所记的短"));
      out.truncate(qsizetype(size));
    }
    return out;
  }

  QByteArray FFile;
  int FSector = 512;
  quint32 FMiniCutoff = 4096;
  QList<quint32> FFat;
  QByteArray FDirectory;
};

// ---- BIFF8 records

struct TRecord {
  quint16 type = 0;
  QByteArray data;
};

class TRecords {
public:
  explicit TRecords(const QByteArray& stream) : FStream(stream) {}
  // When fewer than four bytes remain there is no further record header, and any trailing bytes
  // are ignored.
  bool AtEnd() const { return FAt + 4 > FStream.size(); }
  void Seek(qint64 at) {
    // The offset comes from the workbook's globals, so it is checked against the stream before any
    // record is read there.
    if (at < 0 || at >= FStream.size()) Fail(QStringLiteral("工作表的位置超出文件"));
    FAt = qsizetype(at);
  }
  TRecord Next() {
    TRecord r;
    r.type = U16(FStream, FAt);
    const quint16 length = U16(FStream, FAt + 2);
    // The 16-bit length caps a record's data at 65535 bytes; longer content continues in following
    // records, which only the shared-string case joins.
    if (FAt + 4 + length > FStream.size()) Fail(QStringLiteral("记录不完整"));
    r.data = FStream.mid(FAt + 4, length);
    FAt += 4 + length;
    return r;
  }
  // Returns 0 at the end, which the continuation loop never waits for, so that loop stops there.
  quint16 PeekType() const { return AtEnd() ? 0 : U16(FStream, FAt); }

private:
  // This is only a reference, so the stream passed in must outlive the TRecords, as stream does in
  // ReadXlsFirstSheet.
  const QByteArray& FStream;
  qsizetype FAt = 0;
};

// A string that may run on into CONTINUE records: each piece after the first begins with
// a new flags byte while characters are being read.
class TPieces {
public:
  explicit TPieces(QList<QByteArray> pieces) : FPieces(std::move(pieces)) {}
  // Skip passes over used-up pieces, empty ones included, before each read, so a multi-byte value
  // can straddle two pieces.
  bool AtEnd() { Skip(); return FPiece >= FPieces.size(); }
  quint8 Byte() {
    Skip();
    if (FPiece >= FPieces.size()) Fail(QStringLiteral("字符串表不完整"));
    return quint8(FPieces[FPiece][FAt++]);
  }
  quint16 Word() { const quint16 lo = Byte(); return quint16(lo | (Byte() << 8)); }
  quint32 DWord() { const quint32 lo = Word(); return lo | (quint32(Word()) << 16); }
  void SkipBytes(qint64 n) {
    if (n < 0) Fail(QStringLiteral("字符串表有误"));
    while (n > 0) {
      Skip();
      if (FPiece >= FPieces.size()) Fail(QStringLiteral("字符串表不完整"));
      const qint64 here = qMin<qint64>(n, FPieces[FPiece].size() - FAt);
      FAt += qsizetype(here);
      n -= here;
    }
  }
  // The characters of an XLUnicodeRichExtendedString after its header.
  QString Characters(int count, bool wide) {
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
      Skip();
      if (FPiece >= FPieces.size()) Fail(QStringLiteral("字符串表不完整"));
      // For example, 5 one-byte characters split 3 and 2 across two pieces read 3 bytes, then the
      // second piece's flags byte, then 2 characters of whatever width that byte sets.
      if (FAt == 0 && i > 0) wide = (quint8(FPieces[FPiece][FAt++]) & 0x01) != 0;  // a new piece: its flags
      text += QChar(wide ? Word() : Byte());
    }
    return text;
  }

private:
  void Skip() {
    while (FPiece < FPieces.size() && FAt >= FPieces[FPiece].size()) { ++FPiece; FAt = 0; }
  }
  QList<QByteArray> FPieces;
  qsizetype FPiece = 0;
  qsizetype FAt = 0;
};

QString ReadRichString(TPieces& p) {
  const int count = p.Word();
  const quint8 flags = p.Byte();
  // The header is the character count, a flags byte, a run count when bit 0x08 is set, and a
  // phonetic size when bit 0x04 is set. The text comes after all of these, and the runs and
  // phonetic data come after the text.
  const int runs = (flags & 0x08) ? p.Word() : 0;
  // The size is read as signed, so a value of 2^31 or more becomes negative and SkipBytes refuses
  // it.
  const qint64 ext = (flags & 0x04) ? qint32(p.DWord()) : 0;
  const QString text = p.Characters(count, flags & 0x01);
  // Each run takes four bytes, so 3 runs skip 12 bytes.
  p.SkipBytes(qint64(runs) * 4);  // formatting runs
  p.SkipBytes(ext);               // phonetic guide
  return text;
}

// An XLUnicodeString inside one record: 16-bit count, flags, characters.
QString ReadString(const QByteArray& d, qsizetype at, bool shortCount = false) {
  // shortCount reads an 8-bit count instead of a 16-bit one; the flags byte follows the count in
  // both cases.
  const int count = shortCount ? U8(d, at) : U16(d, at);
  if (shortCount && at >= d.size()) Fail(QStringLiteral("数据不完整"));
  at += shortCount ? 1 : 2;
  const bool wide = U8(d, at) & 0x01;
  if (at >= d.size()) Fail(QStringLiteral("数据不完整"));
  ++at;
  // a string cut off by the end of its record keeps what is there
  const int available = int(qMin<qint64>(count, (d.size() - at) / (wide ? 2 : 1)));
  // With a count of 10, two-byte characters and 12 bytes left after the flags, 6 characters are
  // read.
  QString text;
  text.reserve(available);
  for (int i = 0; i < available; ++i) text += QChar(wide ? U16(d, at + 2 * i) : quint8(d[at + i]));
  return text;
}

// Bit 0x02 set means the upper 30 bits are a signed integer, and the arithmetic shift keeps its
// sign; otherwise they are the high 30 bits of a double whose low 32 bits are zero. Bit 0x01 then
// divides by 100, so rk 0x134F gives 1235 / 100 = 12.35.
double RkValue(quint32 rk) {
  double v;
  if (rk & 0x02) {
    v = double(qint32(rk) >> 2);
  } else {
    const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x01) ? v / 100 : v;
}
}  // namespace

TSheetRows ReadXlsFirstSheet(const QString& fileName) {
  const QString label = QDir::toNativeSeparators(fileName);
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw EKorvathError(QStringLiteral("无法打开文件“%1”：%2").arg(label, f.errorString()));
  // The size is checked before readAll, because TCompoundFile holds the whole file in memory.
  if (f.size() > MaxFileBytes) throw EKorvathError(QStringLiteral("Excel文件“%1”过大（超过%2MB）！").arg(label, QString::number(MaxFileBytes / 1024 / 1024)));
  try {
    TCompoundFile cf(f.readAll());
    QByteArray stream;
    if (!cf.Find(QStringLiteral("Workbook"), stream)) {
      // A file that has Book but no Workbook gets its own save-as message; Fail then covers a file
      // that has neither.
      if (cf.Find(QStringLiteral("Book"), stream))
        throw EKorvathError(QStringLiteral("不支持Excel 95及更早版本的文件“%1”，请另存为Excel 97-2003或.xlsx格式后再导入！").arg(label));
      Fail(QStringLiteral("找不到工作簿数据"));
    }
    TRecords records(stream);
    // the workbook's globals: strings, formats, the first worksheet
    TRecord bof = records.Next();
    // Only a first record of type 0x0809 with version 0x0600 is accepted; anything else gets the
    // save-as message rather than a damage message.
    if (bof.type != 0x0809 || U16(bof.data, 0) != 0x0600)
      throw EKorvathError(QStringLiteral("不支持此版本的Excel文件“%1”，请另存为Excel 97-2003或.xlsx格式后再导入！").arg(label));
    QStringList shared;
    QList<TNumberShown> xfShown;
    QList<int> xfFormats;
    QHash<int, TNumberShown> formats;
    bool date1904 = false, encrypted = false;
    qint64 sheetAt = -1;
    // The globals are scanned once up to their EOF record. The scan collects the date system,
    // custom number formats by id, the format id of each XF record in record order, the offset of
    // the first worksheet and the shared strings.
    while (!records.AtEnd()) {
      TRecord r = records.Next();
      if (r.type == 0x000A) break;  // EOF of the globals
      switch (r.type) {
        // Encryption is only noted here and refused after the loop, ahead of the worksheet check,
        // so an encrypted file reports the password even when no worksheet was found.
        case 0x002F: encrypted = true; break;  // FILEPASS
        case 0x0022: date1904 = U16(r.data, 0) == 1; break;
        case 0x041E: formats.insert(U16(r.data, 0), NumberShownByCode(ReadString(r.data, 2))); break;
        case 0x00E0: xfFormats << U16(r.data, 2); break;
        case 0x0085:
          // Only entries whose byte at offset 5 is 0 are taken, and only the first of these, so
          // other kinds of sheet listed before it are passed over.
          if (sheetAt < 0 && U8(r.data, 5) == 0) sheetAt = U32(r.data, 0);  // the first worksheet
          break;
        case 0x00FC: {
          QList<QByteArray> pieces{r.data};
          while (records.PeekType() == 0x003C) pieces << records.Next().data;
          TPieces p(pieces);
          // The first count is skipped. The loop is bounded by the unique count and also stops
          // when the pieces run out, so a count that is too high leaves fewer strings, and a cell
          // that points past them fails later.
          p.DWord();
          const quint32 unique = p.DWord();
          for (quint32 i = 0; i < unique && !p.AtEnd(); ++i) {
            if (shared.size() >= MaxCells) Fail(QStringLiteral("字符串过多"));
            shared << ReadRichString(p);
          }
          break;
        }
        default: break;
      }
    }
    if (encrypted) throw EKorvathError(QStringLiteral("Excel文件“%1”设有密码，请先取消密码再导入！").arg(label));
    if (sheetAt < 0) throw EKorvathError(QStringLiteral("Excel文件“%1”中没有工作表！").arg(label));
    // xfShown is indexed in XF record order. Each entry uses the workbook's custom format when
    // that id is defined and the built-in meaning of the id otherwise; each cell looks up its XF
    // index here.
    for (int id : xfFormats) xfShown << (formats.contains(id) ? formats.value(id) : NumberShownByBuiltIn(id));

    // the worksheet's cells
    records.Seek(sheetAt);
    // The worksheet must begin with its own BOF record; its version is not checked again.
    bof = records.Next();
    if (bof.type != 0x0809) Fail(QStringLiteral("工作表的开头有误"));
    TSheetRows rows;
    qint64 cellsLaidOut = 0;
    // Rows and columns are 0-based. Missing rows become empty lists, and a row is padded with
    // invalid QVariants up to the column; padded cells count against MaxCells, so one cell at
    // column 9 of an empty row lays out 10 cells. The message adds 1 to show spreadsheet
    // numbering.
    auto put = [&](int row, int col, const QVariant& value) {
      if (row >= MaxRows || col >= MaxColumns) Fail(QStringLiteral("单元格（第%1行第%2列）超出工作表").arg(row + 1).arg(col + 1));
      while (rows.size() <= row) rows.append(QVariantList());
      QVariantList& cells = rows[row];
      if (cells.size() <= col) {
        cellsLaidOut += col + 1 - cells.size();
        if (cellsLaidOut > MaxCells) Fail(QStringLiteral("单元格过多"));
        cells.resize(col + 1);
      }
      cells[col] = value;
    };
    auto number = [&](int xf, double v) -> QVariant {
      // Only XFs whose format shows something other than a plain number go through SerialAsShown;
      // an XF index outside the table leaves the double unchanged.
      if (xf >= 0 && xf < xfShown.size() && xfShown[xf] != TNumberShown::Number) return SerialAsShown(v, xfShown[xf], date1904);
      return v;
    };
    // A formula with a text result leaves its cell pending until the STRING record that follows
    // fills it; every STRING record clears the pending cell, so it is filled at most once.
    int formulaRow = -1, formulaCol = -1;  // a formula whose text follows in a STRING record
    while (!records.AtEnd()) {
      const TRecord r = records.Next();
      if (r.type == 0x000A) break;
      const QByteArray& d = r.data;
      switch (r.type) {
        case 0x00FD: {  // LABELSST
          const quint32 index = U32(d, 6);
          if (index >= quint32(shared.size())) Fail(QStringLiteral("字符串编号%1超出字符串表").arg(index));
          // The bounds check above makes a bad index fail instead of reading outside shared.
          put(U16(d, 0), U16(d, 2), shared.at(qsizetype(index)));
          break;
        }
        case 0x0204:  // LABEL
        case 0x00D6:  // RSTRING
          put(U16(d, 0), U16(d, 2), ReadString(d, 6));
          break;
        case 0x0203: put(U16(d, 0), U16(d, 2), number(U16(d, 4), F64(d, 6))); break;  // NUMBER
        case 0x027E: put(U16(d, 0), U16(d, 2), number(U16(d, 4), RkValue(U32(d, 6)))); break;  // RK
        case 0x00BD: {  // MULRK
          const int row = U16(d, 0), first = U16(d, 2);
          // Each cell takes 6 bytes (XF index and RK value), and the other 6 bytes hold the row,
          // first column and last column; 22 bytes therefore give 2 cells.
          const int count = int((d.size() - 6) / 6);
          for (int i = 0; i < count; ++i) put(row, first + i, number(U16(d, 4 + 6 * i), RkValue(U32(d, 6 + 6 * i))));
          break;
        }
        case 0x0205:  // BOOLERR
          // Only booleans are stored; when the byte at offset 7 is nonzero the cell stays empty.
          if (U8(d, 7) == 0) put(U16(d, 0), U16(d, 2), U8(d, 6) != 0);
          break;
        case 0x0006: {  // FORMULA: its cached result
          const int row = U16(d, 0), col = U16(d, 2);
          // When the two bytes at offset 12 are 0xFFFF, the cached result is not a number. Byte 6
          // then selects text (0, with the value in the next STRING record) or a boolean (1, with
          // the value in byte 8); any other value leaves the cell empty.
          if (U16(d, 12) != 0xFFFF) {
            put(row, col, number(U16(d, 4), F64(d, 6)));
          } else if (U8(d, 6) == 0) {
            formulaRow = row;
            formulaCol = col;
          } else if (U8(d, 6) == 1) {
            put(row, col, U8(d, 8) != 0);
          }
          break;
        }
        case 0x0207:  // STRING after a formula
          if (formulaRow >= 0) put(formulaRow, formulaCol, ReadString(d, 0));
          formulaRow = -1;
          break;
        default: break;
      }
    }
    // Trailing empty cells left by padding are dropped, as in the CSV reader; empty rows stay so
    // that later rows keep their numbers.
    for (QVariantList& r : rows)
      while (!r.isEmpty() && !r.last().isValid()) r.removeLast();
    return rows;
  } catch (const TXlsDamaged& e) {
    throw EKorvathError(QStringLiteral("Excel文件“%1”已损坏：%2").arg(label, e.what));
  }
}
