/*
 * Supplies the fixed parts of the gallery page: a style sheet and a script held as constant string
 * views, and a colour legend built as HTML from the render palette. The script relies on the
 * page's markup. It needs tiles with the class tile carrying data-name and data-text, sections
 * with the class parts, a main element, and the elements with the ids filter, shown, view,
 * view-title, view-pictures, view-info and view-close. The legend lists footprint layers in
 * palette order, then the symbol colours.
 */
#include "gallery_page.h"

#include "pinmorph/text.h"
#include "render_palette.h"

namespace pinmorph::parts::gallery {

namespace {

// The page must read as XML too: the style sheet and the script sit in
// CDATA sections hidden from HTML by comments.
constexpr std::string_view kStyle = R"css(/*<![CDATA[*/
:root { font-family: system-ui, -apple-system, "Segoe UI", sans-serif; color: #1c2430; }
body { margin: 0; background: #e9edf2; }
header { position: sticky; top: 0; z-index: 2; background: #fff; border-bottom: 1px solid #c5ccd6;
  padding: 10px 16px; display: flex; flex-wrap: wrap; gap: 8px 18px; align-items: center; }
h1 { font-size: 1.15rem; margin: 0; overflow-wrap: anywhere; }
.summary, #shown { color: #5a6678; font-size: 0.85rem; }
#filter { font: inherit; padding: 5px 8px; width: 20em; max-width: 80vw; border: 1px solid #9aa5b4;
  border-radius: 4px; }
details.legend { font-size: 0.8rem; }
details.legend ul { display: flex; flex-wrap: wrap; gap: 4px 12px; list-style: none; margin: 6px 0 0;
  padding: 0; max-width: 60em; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; border-radius: 2px; margin-right: 4px;
  vertical-align: -0.12em; border: 1px solid rgba(0, 0, 0, 0.3); }
main { padding: 6px 16px 24px; }
h2 { font-size: 1rem; margin: 16px 0 8px; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(190px, 1fr)); gap: 10px; }
.tile { margin: 0; background: #fff; border: 1px solid #c5ccd6; border-radius: 6px; overflow: hidden;
  cursor: zoom-in; display: flex; flex-direction: column; min-width: 0;
  content-visibility: auto; contain-intrinsic-size: auto 240px; }
.tile:hover, .tile:focus-visible { outline: 2px solid #2f6fdf; outline-offset: 1px; }
.pic { display: block; height: 160px; background: #001023; }
.pic.sheet { background: #f5f4ef; }
.pic img { display: block; width: 100%; height: 100%; object-fit: contain; }
.failed .pic { display: flex; align-items: center; justify-content: center; color: #ffb4a8;
  background: #3a1616; font-size: 0.9rem; }
.tile figcaption { padding: 6px 8px 8px; font-size: 0.8rem; display: flex; flex-direction: column;
  gap: 2px; }
.name { font-weight: 600; overflow-wrap: anywhere; }
.source, .count { color: #5a6678; overflow-wrap: anywhere; }
.left-out { color: #a4400c; }
.jumps { color: #5a6678; overflow-wrap: anywhere; }
a.jump, a.report { color: #2353a8; }
[hidden] { display: none !important; }
dialog { width: min(1100px, 94vw); max-height: 92vh; border: none; border-radius: 8px; padding: 0; }
dialog::backdrop { background: rgba(10, 16, 24, 0.65); }
.view-head { display: flex; justify-content: space-between; align-items: center; gap: 12px;
  padding: 10px 14px; border-bottom: 1px solid #d5dbe3; }
.view-head h2 { margin: 0; overflow-wrap: anywhere; }
.view-head button { font: inherit; padding: 4px 12px; }
.views { display: grid; grid-template-columns: repeat(auto-fit, minmax(300px, 1fr)); gap: 10px;
  padding: 12px 14px; margin: 0; }
.views figure { margin: 0; }
.views img { display: block; width: 100%; max-height: 70vh; object-fit: contain; }
.views figcaption { font-size: 0.8rem; color: #5a6678; text-align: center; }
.view-info { padding: 0 14px 14px; font-size: 0.85rem; }
.view-info dl { display: grid; grid-template-columns: max-content 1fr; gap: 2px 12px; margin: 0 0 8px; }
.view-info dt { color: #5a6678; }
.view-info dd { margin: 0; overflow-wrap: anywhere; }
.view-info li { overflow-wrap: anywhere; }
/*]]>*/)css";

// The script must run after the page's markup exists, because it collects tiles and elements once,
// when it starts. Each tile's filter key is its lowercased data-name and data-text, also built
// once, so later changes to those attributes are not searched. A tile matches when the trimmed,
// lowercased query appears anywhere in its key; for example "sot" matches a tile named "SOT-23". A
// section is hidden when none of its tiles remain shown. The click listener for jump links is
// registered on the document in the capture phase and stops propagation, so a jump link never also
// opens its tile. Pressing Enter or Space on a tile opens it, but not when the key comes from a
// jump link. A click on the dialog element itself, rather than its contents, closes it.
constexpr std::string_view kScript = R"js(//<![CDATA[
(function () {
  'use strict';
  var tiles = Array.prototype.slice.call(document.querySelectorAll('.tile'));
  var keys = tiles.map(function (t) {
    return ((t.getAttribute('data-name') || '') + '\n' + (t.getAttribute('data-text') || ''))
        .toLowerCase();
  });
  var sections = Array.prototype.slice.call(document.querySelectorAll('section.parts'));
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');

  function applyFilter() {
    var query = filter.value.trim().toLowerCase();
    var count = 0;
    tiles.forEach(function (tile, i) {
      var hit = query === '' || keys[i].indexOf(query) !== -1;
      // Only tiles that change are touched: each change costs a restyle.
      if (tile.hidden === hit) tile.hidden = !hit;
      if (hit) count += 1;
    });
    sections.forEach(function (section) {
      section.hidden = section.querySelector('.tile:not([hidden])') === null;
    });
    shown.textContent = count === tiles.length ? count + ' parts'
                                               : count + ' of ' + tiles.length + ' parts shown';
  }
  filter.addEventListener('input', applyFilter);
  applyFilter();

  var dialog = document.getElementById('view');
  var title = document.getElementById('view-title');
  var views = document.getElementById('view-pictures');
  var info = document.getElementById('view-info');

  function openTile(tile) {
    title.textContent = tile.querySelector('.name').textContent;
    views.textContent = '';
    tile.querySelectorAll('.views a').forEach(function (link) {
      var figure = document.createElement('figure');
      var img = document.createElement('img');
      img.src = link.getAttribute('href');
      img.alt = link.textContent;
      figure.appendChild(img);
      var caption = document.createElement('figcaption');
      caption.textContent = link.textContent;
      figure.appendChild(caption);
      views.appendChild(figure);
    });
    info.textContent = '';
    var details = tile.querySelector('.info');
    if (details) {
      var copy = details.cloneNode(true);
      copy.hidden = false;
      info.appendChild(copy);
    }
    dialog.showModal();
  }

  // A link to another tile: shows it even when the filter hides it, and
  // gives it the focus.
  function jump(link) {
    var target = document.getElementById(link.getAttribute('href').slice(1));
    if (!target) return;
    if (dialog.open) dialog.close();
    if (target.hidden) {
      filter.value = '';
      applyFilter();
    }
    target.scrollIntoView({ block: 'center' });
    target.focus({ preventScroll: true });
  }

  document.addEventListener('click', function (event) {
    var link = event.target.closest('a.jump');
    if (!link) return;
    event.preventDefault();
    event.stopPropagation();
    jump(link);
  }, true);

  document.querySelector('main').addEventListener('click', function (event) {
    var tile = event.target.closest('.tile');
    if (!tile) return;
    event.preventDefault();
    openTile(tile);
  });
  document.querySelector('main').addEventListener('keydown', function (event) {
    var tile = event.target.closest('.tile');
    if (!tile || event.target.closest('a.jump')) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    openTile(tile);
  });
  document.getElementById('view-close').addEventListener('click', function () { dialog.close(); });
  dialog.addEventListener('click', function (event) {
    if (event.target === dialog) dialog.close();
  });
})();
//]]>)js";

// Appends one list item: a small box coloured through an inline background style, followed by the
// label as text.
void swatch(std::string& out, std::string_view colour, std::string_view label) {
  append(out, "<li><span class=\"swatch\" style=\"background:", colour, "\"></span>", label,
         "</li>");
}

}  // namespace

// The views point at constants with static lifetime, so callers may keep them for as long as they
// like.
std::string_view style_sheet() { return kStyle; }

std::string_view script() { return kScript; }

// Builds the legend as a collapsible details element, with one swatch for each entry of
// render::kFootprintLayers in that order.
std::string legend() {
  std::string out = "<details class=\"legend\"><summary>Colours</summary><ul>";
  for (const render::LayerLook& look : render::kFootprintLayers) {
    swatch(out, look.colour, look.label);
    // The hole swatches follow top copper, the same place where footprint_svg stacks its hole
    // groups above the top pads.
    if (look.layer == Layer::CopperTop) {
      swatch(out, render::kPlatedHole, "plated hole");
      swatch(out, render::kNonPlatedHole, "mechanical hole");
    }
  }
  // Colours that belong to no footprint layer come after the layer loop, in a fixed order:
  // keep-outs, then the symbol items.
  swatch(out, render::kKeepout, "keep-out");
  swatch(out, render::kBody, "symbol body and pins");
  swatch(out, render::kBodyFill, "body background");
  swatch(out, render::kPinName, "pin names, fields");
  swatch(out, render::kPinNumber, "pin numbers");
  swatch(out, render::kSymbolText, "symbol texts");
  swatch(out, render::kHidden, "hidden pins");
  out += "</ul></details>";
  return out;
}

}  // namespace pinmorph::parts::gallery
