#!/usr/bin/env python3
"""Seed corpora for the fuzz targets: the program's own files, a few small workbooks
made here, and every kept regression input.

    make_seeds.py RESOURCES REGRESSIONS OUT      writes OUT/<reader>/...
    make_seeds.py --workbook KIND FILE           writes one workbook (see WORKBOOKS)
"""
import io
import json
import os
import shutil
import sys
import zipfile

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="xml" ContentType="application/xml"/></Types>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships>'
        '<Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')


def sheet(rows):
    return '<?xml version="1.0" encoding="UTF-8"?><worksheet><sheetData>' + ''.join(rows) + '</sheetData></worksheet>'


SHARED = '<sst><si><t>编码</t></si><si><t>名称</t></si><si><r><t>螺丝</t></r><r><t>M8</t></r></si></sst>'

# kind -> (sheet xml, shared strings or None)
WORKBOOKS = {
    'shared': (sheet(['<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>',
                      '<row r="2"><c r="A2"><v>12.5</v></c><c r="B2" t="s"><v>2</v></c></row>']), SHARED),
    'inline': (sheet(['<row r="1"><c r="A1" t="inlineStr"><is><t>物料</t></is></c><c r="C1" t="b"><v>1</v></c></row>',
                      '<row r="3"><c r="AA3" t="str"><v>x</v></c></row>']), None),
    'norefs': (sheet(['<row><c><v>1</v></c><c><v>2</v></c></row>', '<row><c t="b"><v>0</v></c></row>']), None),
    # the references that crashed the reader or made it allocate without bound
    'negative-column': (sheet(['<row r="1"><c r="1"><v>1</v></c></row>']), SHARED),
    'long-column': (sheet(['<row r="1"><c r="ZZZZZZZZZZZZZZ1"><v>1</v></c></row>']), SHARED),
    'far-column': (sheet(['<row r="1"><c r="XFDXFD1"><v>1</v></c></row>']), SHARED),
    'far-row': (sheet(['<row r="2000000000"><c r="A2000000000"><v>1</v></c></row>']), SHARED),
}


def workbook(kind, compression=zipfile.ZIP_DEFLATED):
    data, shared = WORKBOOKS[kind]
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', compression) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('xl/workbook.xml', WORKBOOK)
        z.writestr('xl/_rels/workbook.xml.rels', RELS)
        z.writestr('xl/worksheets/sheet1.xml', data)
        if shared:
            z.writestr('xl/sharedStrings.xml', shared)
    return buf.getvalue()


def bomb():
    """A sheet part whose directory entry claims a size past what the reader takes."""
    raw = bytearray(workbook('shared', zipfile.ZIP_STORED))
    name = b'xl/worksheets/sheet1.xml'
    at = raw.rfind(b'PK\x01\x02')
    while at >= 0:
        n = int.from_bytes(raw[at + 28:at + 30], 'little')
        if raw[at + 46:at + 46 + n] == name:
            raw[at + 24:at + 28] = (0xF0000000).to_bytes(4, 'little')  # uncompressed size
        at = raw.rfind(b'PK\x01\x02', 0, at)
    return bytes(raw)


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def copy_files(src, dst, suffix):
    for root, _, files in os.walk(src):
        for f in sorted(files):
            if f.lower().endswith(suffix):
                os.makedirs(dst, exist_ok=True)
                shutil.copy(os.path.join(root, f), os.path.join(dst, os.path.basename(root) + '-' + f))


def main():
    if sys.argv[1] == '--workbook':
        data = bomb() if sys.argv[2] == 'bomb' else workbook(sys.argv[2])
        with open(sys.argv[3], 'wb') as f:
            f.write(data)
        return
    resources, regressions, out = sys.argv[1:4]
    for kind in ('shared', 'inline', 'norefs'):
        put(f'{out}/xlsx', f'{kind}.xlsx', workbook(kind))
        put(f'{out}/xlsx', f'{kind}-stored.xlsx', workbook(kind, zipfile.ZIP_STORED))
    copy_files(resources, f'{out}/ini', '.ini')
    copy_files(resources, f'{out}/printset', '.ini')
    put(f'{out}/printset', 'PrintSet.ini',
        '[TfrmMatIn]\r\nTemplatePath=/opt/模板/进仓单.fr3\r\n\r\n[tfrmmatout]\r\n templatepath = \r\n'.encode())
    copy_files(os.path.join(resources, 'GridFormat'), f'{out}/gridlayout', '.xml')
    copy_files(os.path.join(resources, 'Template'), f'{out}/template', '.fr3')
    copy_files(os.path.join(resources, 'SQLScript'), f'{out}/sqlscript', '.sql')
    # the import's own fixtures (saved by LibreOffice Calc) and a few comma-separated texts
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'import', 'fixtures')
    copy_files(fixtures, f'{out}/xls', '.xls')
    copy_files(fixtures, f'{out}/csv', '.csv')
    put(f'{out}/csv', 'utf8.csv', '\ufeff物料名称,单位,重量\r\n"螺丝, ""M3""",个,1.5\r\n"两\n行",盒,\r\n'.encode())
    put(f'{out}/csv', 'gb18030.csv', '物料名称,单位\r\n不锈钢螺丝 M3×8,个\r\n'.encode('gb18030'))
    # the material editor's layout, as the editor writes it
    put(f'{out}/crf', 'TfrmMaterial.crf', json.dumps({
        'form': 'TfrmMaterial', 'size': [640, 480],
        'controls': [
            {'name': 'lblMaterialName', 'class': 'QLabel', 'parent': 'tsBase', 'geometry': [8, 12, 60, 20],
             'hidden': False, 'caption': '物料名称'},
            {'name': 'edtMaterialName', 'class': 'QLineEdit', 'parent': 'tsBase', 'geometry': [72, 10, 200, 24],
             'hidden': False, 'field': 'MaterialName'},
            {'name': 'btnOK', 'class': 'QPushButton', 'parent': '', 'geometry': [400, 440, 80, 28],
             'hidden': True, 'caption': '确定'}]}, ensure_ascii=False, indent=2).encode())
    if os.path.isdir(regressions):
        for reader in os.listdir(regressions):
            copy_files(os.path.join(regressions, reader), f'{out}/{reader}', '')


if __name__ == '__main__':
    main()
