#!/usr/bin/env node
// Writes the element database data/syntaxe.snx (UTF-8, CR LF).
//
//   mkdir -p /tmp/snxgen && cp package.json /tmp/snxgen && (cd /tmp/snxgen && npm install)
//   NODE_PATH=/tmp/snxgen/node_modules node gen-syntaxe.js > ../../data/syntaxe.snx
//
// Pinned data (package.json): @webref/elements 2.9.0 is the list of current
// HTML elements, which the table below must match exactly; @vscode/web-custom-data
// 0.6.3 gives the autocomplete detail tokens; @mdn/browser-compat-data 8.1.9 says
// which attributes are deprecated: those are left out.
// The element table, the keyword lists and the Czech descriptions are our own.
//
// Attribute notation: name (edit box), name! (check box), name@set (combo box
// offering the keywords of set), name~ (edit box with the file wizard),
// name^ (picture wizard), name# (colour wizard).

'use strict';
const webref = require('@webref/elements/html.json');
const custom = require('@vscode/web-custom-data/data/browsers.html-data.json');
const bcd = require('@mdn/browser-compat-data');

const autocompleteDetails = custom.valueSets.find((s) => s.name === 'inputautocomplete').values
  .map((v) => v.name);

const sets = {
  target: ['_blank', '_self', '_parent', '_top'],
  relA: ['alternate', 'author', 'bookmark', 'external', 'help', 'license', 'next', 'nofollow',
    'noopener', 'noreferrer', 'opener', 'prev', 'privacy-policy', 'search', 'tag', 'terms-of-service'],
  relLink: ['stylesheet', 'icon', 'alternate', 'canonical', 'author', 'dns-prefetch', 'expect',
    'help', 'license', 'manifest', 'modulepreload', 'next', 'pingback', 'preconnect', 'prefetch',
    'preload', 'prev', 'privacy-policy', 'search', 'terms-of-service'],
  relForm: ['external', 'help', 'license', 'next', 'nofollow', 'noopener', 'noreferrer', 'opener',
    'prev', 'search'],
  referrerpolicy: ['no-referrer', 'no-referrer-when-downgrade', 'same-origin', 'origin',
    'strict-origin', 'origin-when-cross-origin', 'strict-origin-when-cross-origin', 'unsafe-url'],
  crossorigin: ['anonymous', 'use-credentials'],
  loading: ['lazy', 'eager'],
  decoding: ['async', 'sync', 'auto'],
  fetchpriority: ['high', 'low', 'auto'],
  inputType: ['text', 'hidden', 'search', 'tel', 'url', 'email', 'password', 'date', 'month',
    'week', 'time', 'datetime-local', 'number', 'range', 'color', 'checkbox', 'radio', 'file',
    'submit', 'image', 'reset', 'button'],
  buttonType: ['submit', 'reset', 'button'],
  command: ['toggle-popover', 'show-popover', 'hide-popover', 'show-modal', 'close', 'request-close'],
  method: ['get', 'post', 'dialog'],
  formmethod: ['get', 'post', 'dialog'],
  enctype: ['application/x-www-form-urlencoded', 'multipart/form-data', 'text/plain'],
  onoff: ['on', 'off'],
  autocompleteInput: [...new Set(['on', 'off', ...autocompleteDetails, 'one-time-code', 'webauthn'])],
  popovertargetaction: ['toggle', 'show', 'hide'],
  capture: ['user', 'environment'],
  colorspace: ['limited-srgb', 'display-p3'],
  wrap: ['soft', 'hard'],
  preload: ['none', 'metadata', 'auto'],
  trackKind: ['subtitles', 'captions', 'descriptions', 'chapters', 'metadata'],
  scope: ['row', 'col', 'rowgroup', 'colgroup'],
  olType: ['1', 'a', 'A', 'i', 'I'],
  shape: ['rect', 'circle', 'poly', 'default'],
  sandbox: ['allow-downloads', 'allow-forms', 'allow-modals', 'allow-orientation-lock',
    'allow-pointer-lock', 'allow-popups', 'allow-popups-to-escape-sandbox', 'allow-presentation',
    'allow-same-origin', 'allow-scripts', 'allow-top-navigation',
    'allow-top-navigation-by-user-activation', 'allow-top-navigation-to-custom-protocols'],
  allow: ['fullscreen', 'autoplay', 'camera', 'microphone', 'geolocation', 'clipboard-write',
    'encrypted-media', 'picture-in-picture', 'payment', 'web-share'],
  metaName: ['viewport', 'description', 'keywords', 'author', 'generator', 'application-name',
    'referrer', 'robots', 'theme-color', 'color-scheme'],
  httpEquiv: ['content-security-policy', 'content-type', 'default-style', 'refresh',
    'x-ua-compatible'],
  charset: ['utf-8'],
  scriptType: ['module', 'importmap', 'speculationrules', 'text/javascript'],
  linkAs: ['style', 'script', 'font', 'image', 'fetch', 'document', 'audio', 'video', 'track',
    'embed', 'object', 'iframe', 'manifest', 'worker', 'sharedworker', 'serviceworker',
    'audioworklet', 'paintworklet', 'json', 'xslt'],
  blocking: ['render'],
  lang: ['cs', 'sk', 'en', 'de', 'fr', 'es', 'it', 'pl', 'hu', 'ru', 'uk'],
  dir: ['ltr', 'rtl', 'auto'],
  dirBdo: ['ltr', 'rtl'],
  hidden: ['hidden', 'until-found'],
  tabindex: ['0', '-1'],
  translate: ['yes', 'no'],
  truefalse: ['true', 'false'],
  contenteditable: ['true', 'false', 'plaintext-only'],
  popover: ['auto', 'manual', 'hint'],
  closedby: ['any', 'closerequest', 'none'],
  shadowrootmode: ['open', 'closed'],
  mediaQuery: ['screen', 'print', 'all', '(prefers-color-scheme: dark)', '(max-width: 600px)'],
  sizes: ['any', '16x16', '32x32', '180x180', '192x192', '512x512'],
};

const A = 'href~ target@target download ping rel@relA hreflang@lang type referrerpolicy@referrerpolicy';
const cell = 'colspan rowspan headers';
const elements = [
  ['html', 'Kořen dokumentu HTML', 1, 'lang@lang'],
  ['head', 'Hlavička dokumentu s metadaty', 1, ''],
  ['title', 'Název dokumentu v záhlaví okna', 1, ''],
  ['base', 'Základní adresa a cíl odkazů', 0, 'href~ target@target'],
  ['link', 'Odkaz na související zdroj (styl, ikona)', 0,
    'rel@relLink href~ type media@mediaQuery sizes@sizes as@linkAs crossorigin@crossorigin integrity hreflang@lang referrerpolicy@referrerpolicy imagesrcset^ imagesizes fetchpriority@fetchpriority blocking@blocking color# disabled!'],
  ['meta', 'Metadata dokumentu', 0, 'name@metaName content# charset@charset http-equiv@httpEquiv media@mediaQuery'],
  ['style', 'Styly CSS vložené do dokumentu', 1, 'media@mediaQuery blocking@blocking'],
  ['body', 'Tělo dokumentu', 1, ''],
  ['article', 'Samostatný článek', 1, ''],
  ['section', 'Oddíl dokumentu', 1, ''],
  ['nav', 'Navigace', 1, ''],
  ['aside', 'Postranní obsah', 1, ''],
  ['h1', 'Nadpis 1. úrovně', 1, ''],
  ['h2', 'Nadpis 2. úrovně', 1, ''],
  ['h3', 'Nadpis 3. úrovně', 1, ''],
  ['h4', 'Nadpis 4. úrovně', 1, ''],
  ['h5', 'Nadpis 5. úrovně', 1, ''],
  ['h6', 'Nadpis 6. úrovně', 1, ''],
  ['hgroup', 'Nadpis s podtitulky', 1, ''],
  ['header', 'Záhlaví stránky nebo oddílu', 1, ''],
  ['footer', 'Zápatí stránky nebo oddílu', 1, ''],
  ['address', 'Kontaktní údaje', 1, ''],
  ['p', 'Odstavec', 1, ''],
  ['hr', 'Tematický předěl (vodorovná čára)', 0, ''],
  ['pre', 'Předformátovaný text', 1, ''],
  ['blockquote', 'Delší citace', 1, 'cite~'],
  ['ol', 'Číslovaný seznam', 1, 'type@olType start reversed!'],
  ['ul', 'Odrážkový seznam', 1, ''],
  ['menu', 'Seznam příkazů (nabídka)', 1, ''],
  ['li', 'Položka seznamu', 1, 'value'],
  ['dl', 'Seznam popisů', 1, ''],
  ['dt', 'Pojem nebo název v seznamu popisů', 1, ''],
  ['dd', 'Popis pojmu', 1, ''],
  ['figure', 'Obrázek či ukázka s popiskem', 1, ''],
  ['figcaption', 'Popisek obrázku či ukázky', 1, ''],
  ['main', 'Hlavní obsah stránky', 1, ''],
  ['search', 'Vyhledávání nebo filtrování', 1, ''],
  ['div', 'Obecný blok', 1, ''],
  ['a', 'Odkaz', 1, A],
  ['em', 'Zdůraznění', 1, ''],
  ['strong', 'Důležitý text', 1, ''],
  ['small', 'Poznámka drobným písmem', 1, ''],
  ['s', 'Již neplatný text (přeškrtnutí)', 1, ''],
  ['cite', 'Název díla', 1, ''],
  ['q', 'Krátká citace v textu', 1, 'cite~'],
  ['dfn', 'Definovaný výraz', 1, ''],
  ['abbr', 'Zkratka', 1, ''],
  ['ruby', 'Anotace ruby (výslovnost)', 1, ''],
  ['rt', 'Text anotace ruby', 1, ''],
  ['rp', 'Závorka pro anotaci ruby', 1, ''],
  ['data', 'Strojově čitelná hodnota', 1, 'value'],
  ['time', 'Datum nebo čas', 1, 'datetime'],
  ['code', 'Zdrojový kód', 1, ''],
  ['var', 'Proměnná', 1, ''],
  ['samp', 'Výstup programu', 1, ''],
  ['kbd', 'Vstup z klávesnice', 1, ''],
  ['sub', 'Dolní index', 1, ''],
  ['sup', 'Horní index', 1, ''],
  ['i', 'Odlišený text (kurzíva)', 1, ''],
  ['b', 'Zvýrazněný text (tučně)', 1, ''],
  ['u', 'Neartikulovaná anotace (podtržení)', 1, ''],
  ['mark', 'Označený text', 1, ''],
  ['bdi', 'Izolace směru textu', 1, ''],
  ['bdo', 'Vynucený směr textu', 1, 'dir@dirBdo'],
  ['span', 'Obecný úsek textu', 1, ''],
  ['br', 'Zalomení řádku', 0, ''],
  ['wbr', 'Možné místo zalomení', 0, ''],
  ['ins', 'Vložený text', 1, 'cite~ datetime'],
  ['del', 'Smazaný text', 1, 'cite~ datetime'],
  ['picture', 'Obrázek s alternativními zdroji', 1, ''],
  ['source', 'Zdroj médií nebo obrázku', 0, 'srcset^ src~ type media@mediaQuery sizes width height'],
  ['img', 'Obrázek', 0,
    'src^ alt width height srcset^ sizes loading@loading decoding@decoding fetchpriority@fetchpriority crossorigin@crossorigin referrerpolicy@referrerpolicy usemap ismap!'],
  ['iframe', 'Vnořený dokument', 1,
    'src~ srcdoc name width height allow@allow allowfullscreen! sandbox@sandbox loading@loading referrerpolicy@referrerpolicy'],
  ['embed', 'Vložený externí obsah', 0, 'src~ type width height'],
  ['object', 'Vložený objekt', 1, 'data~ type name form width height'],
  ['video', 'Video', 1,
    'src~ poster^ width height controls! autoplay! loop! muted! playsinline! preload@preload crossorigin@crossorigin'],
  ['audio', 'Zvuk', 1, 'src~ controls! autoplay! loop! muted! preload@preload crossorigin@crossorigin'],
  ['track', 'Titulky a textové stopy médií', 0, 'kind@trackKind src~ srclang@lang label default!'],
  ['map', 'Mapa obrázku', 1, 'name'],
  ['area', 'Oblast mapy obrázku', 0, 'shape@shape coords alt ' + A.replace(' hreflang@lang type', '')],
  ['table', 'Tabulka', 1, ''],
  ['caption', 'Titulek tabulky', 1, ''],
  ['colgroup', 'Skupina sloupců', 1, 'span'],
  ['col', 'Sloupec tabulky', 0, 'span'],
  ['tbody', 'Tělo tabulky', 1, ''],
  ['thead', 'Záhlaví tabulky', 1, ''],
  ['tfoot', 'Zápatí tabulky', 1, ''],
  ['tr', 'Řádek tabulky', 1, ''],
  ['td', 'Buňka tabulky', 1, cell],
  ['th', 'Záhlaví sloupce či řádku', 1, 'scope@scope abbr ' + cell],
  ['form', 'Formulář', 1,
    'action~ method@method enctype@enctype name target@target autocomplete@onoff novalidate! accept-charset@charset rel@relForm'],
  ['label', 'Popisek ovládacího prvku', 1, 'for'],
  ['input', 'Vstupní pole formuláře', 0,
    'type@inputType name value# placeholder required! disabled! readonly! checked! autofocus! ' +
    'size maxlength minlength min max step pattern multiple! list accept src^ alt width height ' +
    'autocomplete@autocompleteInput dirname form formaction~ formmethod@formmethod formenctype@enctype ' +
    'formtarget@target formnovalidate! popovertarget popovertargetaction@popovertargetaction ' +
    'capture@capture alpha! colorspace@colorspace'],
  ['button', 'Tlačítko', 1,
    'type@buttonType name value disabled! autofocus! form formaction~ formmethod@formmethod formenctype@enctype formtarget@target formnovalidate! command@command commandfor popovertarget popovertargetaction@popovertargetaction'],
  ['select', 'Rozbalovací seznam', 1, 'name size multiple! required! disabled! autofocus! autocomplete@autocompleteInput form'],
  ['datalist', 'Nabídka hodnot pro vstupní pole', 1, ''],
  ['optgroup', 'Skupina voleb', 1, 'label disabled!'],
  ['option', 'Volba seznamu', 1, 'value selected! label disabled!'],
  ['textarea', 'Víceřádkové textové pole', 1,
    'name rows cols placeholder required! disabled! readonly! autofocus! maxlength minlength wrap@wrap autocomplete@autocompleteInput dirname form'],
  ['output', 'Výsledek výpočtu', 1, 'for name form'],
  ['progress', 'Průběh úlohy', 1, 'value max'],
  ['meter', 'Měřená hodnota v rozsahu', 1, 'value min max low high optimum'],
  ['fieldset', 'Skupina prvků formuláře', 1, 'name disabled! form'],
  ['legend', 'Titulek skupiny prvků', 1, ''],
  ['selectedcontent', 'Zobrazení vybrané volby seznamu', 1, ''],
  ['details', 'Rozbalovací oddíl', 1, 'open! name'],
  ['summary', 'Nadpis rozbalovacího oddílu', 1, ''],
  ['dialog', 'Dialogové okno', 1, 'open! closedby@closedby'],
  ['script', 'Skript', 1,
    'src~ type@scriptType async! defer! nomodule! crossorigin@crossorigin integrity referrerpolicy@referrerpolicy fetchpriority@fetchpriority blocking@blocking'],
  ['noscript', 'Obsah bez skriptů', 1, ''],
  ['template', 'Šablona obsahu', 1,
    'shadowrootmode@shadowrootmode shadowrootdelegatesfocus! shadowrootclonable! shadowrootserializable!'],
  ['slot', 'Místo pro vložený obsah', 1, 'name'],
  ['canvas', 'Kreslicí plátno', 1, 'width height'],
];
// The common global attributes, after each element's own; an element that has
// one of them among its own keeps it where its own list puts it.
const globals = 'id class style title lang@lang dir@dir hidden@hidden tabindex@tabindex accesskey ' +
  'translate@translate spellcheck@truefalse contenteditable@contenteditable draggable@truefalse ' +
  'inert! popover@popover autofocus!';

// The table must hold exactly the current elements of the standard.
const current = webref.elements.filter((e) => !e.obsolete).map((e) => e.name);
const ours = elements.map((e) => e[0]);
const missing = current.filter((n) => !ours.includes(n));
const extra = ours.filter((n) => !current.includes(n));
if (missing.length || extra.length) {
  console.error('element list differs from @webref/elements:', { missing, extra });
  process.exit(1);
}

function definition(token) {
  const m = /^([a-z-]+)([!~^#]|@([A-Za-z]+))?$/.exec(token);
  if (!m) throw new Error('bad attribute ' + token);
  const [, name, mark, set] = m;
  if (set) {
    if (!sets[set]) throw new Error('no keyword set ' + set);
    return [name, 'C0' + sets[set].join('|')];
  }
  return [name, { undefined: 'E0', '!': 'X0', '~': 'EF', '^': 'EP', '#': 'EC' }[mark]];
}

function deprecated(element, attribute) {
  const feature = bcd.html.elements[element] && bcd.html.elements[element][attribute];
  return !!(feature && feature.__compat && feature.__compat.status && feature.__compat.status.deprecated);
}

const out = ['; Kalto element database: one section per element.',
  '; description = the text beside "Popis:", endtag = 1 when the element has an end tag,',
  '; every other key one attribute: type (C combo box, E edit box, X check box),',
  '; wizard (C colour, P picture, F file, 0 none), then proposals separated by "|",',
  '; the initial text, or 1 for a check box that starts ticked.',
  '; Written by scripts/snxgen/gen-syntaxe.js.', ''];
for (const [name, description, endtag, attrs] of elements) {
  out.push('[' + name + ']', 'description=' + description, 'endtag=' + endtag);
  const seen = new Set();
  const tokens = (attrs + ' ' + globals).split(/\s+/).filter(Boolean);
  for (const token of tokens) {
    const [attr, value] = definition(token);
    if (seen.has(attr)) continue;
    seen.add(attr);
    if (deprecated(name, attr)) {
      console.error(`left out deprecated ${name} ${attr}`);
      continue;
    }
    out.push(attr + '=' + value);
  }
  out.push('');
}
process.stdout.write(out.join('\r\n'));
