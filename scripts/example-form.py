#!/usr/bin/env python3
"""Writes the example profile's settings form: examples/profile/device.html (with
device-panel.png beside it) and the same page as one web archive, device.mht
(quoted-printable code page 1251 HTML and the picture in base64)."""

import base64
import os
import quopri

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "profile")
PICTURE = "device-panel.png"


def volume_options():
    names = {0: "0 - выключен", 7: "7 - громче всего"}
    return "\n".join(f'<option value="{n}">{names.get(n, n)}</option>' for n in range(8))


PAGE = """<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="windows-1251">
<title>Панель вызова Д-12 - настройка</title>
<style>
body { margin: 0; padding: 16px; background: #eceff2; color: #1f2a36;
       font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; }
.sheet { max-width: 720px; margin: 0 auto; padding: 12px 24px 20px; background: #fff;
         border: 1px solid #c5ccd4; border-radius: 4px; }
.head { display: flex; align-items: center; gap: 16px; padding-bottom: 8px; border-bottom: 2px solid #2f6db5; }
h1 { margin: 0; font-size: 15pt; }
.sub { margin: 4px 0 0; color: #5b6673; }
fieldset { margin: 14px 0 0; padding: 6px 14px 10px; border: 1px solid #c5ccd4; border-radius: 4px; }
legend { padding: 0 6px; color: #2f6db5; font-weight: bold; }
table { width: 100%; border-collapse: collapse; }
td { padding: 5px 6px; vertical-align: middle; }
td.label { width: 50%; }
td.unit { width: 64px; color: #5b6673; }
.hint { color: #5b6673; font-size: 9pt; }
input[type=text] { text-align: right; }
select { min-width: 150px; }
textarea { width: 100%; box-sizing: border-box; font-family: inherit; font-size: 10pt; }
.buttons { display: flex; gap: 10px; justify-content: flex-end; margin-top: 18px; }
button { padding: 6px 16px; font-size: 10pt; }
button.main { font-weight: bold; }
</style>
</head>
<body>
<div class="sheet">
<div class="head">
<img src="%PICTURE%" width="48" height="80" alt="Панель Д-12">
<div>
<h1>Панель вызова Д-12, подъезд № 3</h1>
<p class="sub">Настройки установщика. Значения записываются в профиль device.ev.</p>
</div>
</div>

<fieldset>
<legend>Звук</legend>
<table>
<tr><td class="label"><label for="VOLUME">Громкость динамика днём</label></td>
<td><select id="VOLUME">
%VOLUME%
</select></td><td class="unit"></td></tr>
<tr><td class="label"><label for="NIGHT_VOLUME">Громкость динамика ночью</label></td>
<td><select id="NIGHT_VOLUME">
%VOLUME%
</select></td><td class="unit"></td></tr>
<tr><td class="label"><label for="NIGHT_MODE">Ночной режим</label></td>
<td colspan="2"><input type="checkbox" id="NIGHT_MODE"> <label for="NIGHT_MODE">тише ночью</label>
<span class="hint">(часы ночного режима задаются в коде профиля)</span></td></tr>
</table>
</fieldset>

<fieldset>
<legend>Вызов и дверь</legend>
<table>
<tr><td class="label"><label for="RING_COUNT">Сколько раз подавать сигнал вызова</label></td>
<td><input type="text" id="RING_COUNT" size="3" maxlength="2"></td><td class="unit">раз</td></tr>
<tr><td class="label">Сигнал вызова</td>
<td colspan="2"><input type="radio" id="RING_SHORT" name="ring_kind"> <label for="RING_SHORT">короткие гудки</label>
&nbsp; <input type="radio" id="RING_LONG" name="ring_kind"> <label for="RING_LONG">длинные гудки</label></td></tr>
<tr><td class="label"><label for="LOCK_TIME">Время открытия замка</label></td>
<td><input type="text" id="LOCK_TIME" size="6" maxlength="5"></td><td class="unit">мс</td></tr>
</table>
</fieldset>

<fieldset>
<legend>Квартиры</legend>
<table>
<tr><td class="label"><label for="ENTRY_autoincr_">Номер первой записи таблицы квартир</label></td>
<td><input type="text" id="ENTRY_autoincr_" size="4" maxlength="4"></td><td class="unit"></td></tr>
</table>
</fieldset>

<fieldset>
<legend>Заметка установщика</legend>
<textarea id="INSTALL_NOTE" rows="3" cols="70"></textarea>
<p class="hint">Хранится в профиле, в панель не записывается. Символы { } " / недопустимы.</p>
</fieldset>

<div class="buttons">
<button type="button" id="ct_save">Сохранить профиль</button>
<button type="button" id="ct_programming_ex" ct_file="sounds.psnd">Записать звуки</button>
<button type="button" id="ct_programming" class="main">Записать в панель</button>
</div>
</div>
</body>
</html>
"""


def page(picture):
    text = PAGE.replace("%VOLUME%", volume_options()).replace("%PICTURE%", picture)
    return text.replace("\n", "\r\n").encode("cp1251")


def archive(html, png):
    boundary = "----=_NextPart_000_0000_01D0BELV"
    body = quopri.encodestring(html).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    picture = base64.encodebytes(png).replace(b"\n", b"\r\n")
    parts = [
        b"MIME-Version: 1.0\r\n",
        b'Content-Type: multipart/related; type="text/html"; boundary="' + boundary.encode() + b'"\r\n',
        b"\r\n",
        b"This is a multi-part message in MIME format.\r\n",
        b"\r\n--" + boundary.encode() + b"\r\n",
        b"Content-Type: text/html; charset=\"windows-1251\"\r\n",
        b"Content-Transfer-Encoding: quoted-printable\r\n",
        b"Content-Location: file:///device.html\r\n",
        b"\r\n", body,
        b"\r\n--" + boundary.encode() + b"\r\n",
        b"Content-Type: image/png\r\n",
        b"Content-Transfer-Encoding: base64\r\n",
        b"Content-Location: file:///" + PICTURE.encode() + b"\r\n",
        b"\r\n", picture,
        b"\r\n--" + boundary.encode() + b"--\r\n",
    ]
    return b"".join(parts)


def main():
    with open(os.path.join(HERE, PICTURE), "rb") as f:
        png = f.read()
    with open(os.path.join(HERE, "device.html"), "wb") as f:
        f.write(page(PICTURE))
    with open(os.path.join(HERE, "device.mht"), "wb") as f:
        f.write(archive(page(PICTURE), png))


if __name__ == "__main__":
    main()
