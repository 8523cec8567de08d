/*
 * Holds two string constants that RenderPage pastes into the page, the style into its head and the
 * script at the end of its body. The script parses the JSON in the element "quellan-data", paints
 * the time-frequency picture of each spectrum section and then redraws the polar plot, the
 * frequency spectrum and the parameters table that the C++ writer already put there. What is
 * chosen lives in the page itself: the slider, the list and the data-sense attribute. The class
 * names, data attributes and JSON keys used here are a contract with view/page_writer.cpp, so a
 * change on one side needs the same change on the other.
 */
#pragma once
// The page's inline style and script. The script draws the chosen record of each
// spectrum from the page's numbers with the geometry and colours the C++ writer uses,
// and marks the page: data-ready="1" on <body> when it ran, data-script-error with
// the message when anything failed.

namespace quellan {

// A style rule wins over an SVG presentation attribute, so a fill set here for .cell or
// .colour-scale, or a stroke for .series, would override the colours the writer and the script put
// on the elements. The picture-box is positioned so that the canvas inside it, placed by the left
// and top the writer gives it, lands on the picture area of the svg. Beside each other, spectrum
// sections must not wrap, so the row scrolls sideways and the plots within a section stack in a
// column. The svg that holds just the gradient is taken out of the flow and leaves no blank line.
inline constexpr const char* kPageStyle = R"css(
body { font-family: sans-serif; margin: 16px; color: #222; background: #fff; }
h1 { font-size: 18px; } h2 { font-size: 16px; margin-top: 20px; }
table.files, table.parameters { border-collapse: collapse; font-size: 13px; }
table.files td, table.files th, table.parameters td, table.parameters th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; }
.row, .plots { display: flex; flex-wrap: wrap; gap: 8px; align-items: flex-start; }
svg text { font-size: 11px; fill: #333; }
.plot-area { fill: #fafafa; stroke: #999; }
.grid-line { stroke: #e2e2e2; } .tick { stroke: #666; }
.series { stroke-width: 1.2; stroke-linejoin: round; }
.gap { fill: #aaa; } .hour-gap { fill: #bbb; fill-opacity: 0.35; }
.empty-panel { color: #666; font-style: italic; } .polar-frame { font-weight: bold; }
.panel-title { font-weight: bold; }
.ring { fill: none; stroke: #888; stroke-opacity: 0.6; } .spoke { stroke: #888; stroke-opacity: 0.5; }
.outside-half-plane { fill: #ddd; fill-opacity: 0.6; }
.half-plane-edge { stroke: #555; stroke-dasharray: 4 3; } .grid-axis { stroke: #b00; stroke-width: 2; }
.cell { stroke: none; }
.spectrum-line { stroke: #1f4e9c; stroke-width: 1.5; }
.note, #script-error { color: #a00; }
.colour-scale { stroke: #666; }
.side-by-side > .row { display: flex; flex-wrap: nowrap; overflow-x: auto; gap: 16px; align-items: flex-start; }
.side-by-side > .row > section.spectrum { border-left: 3px solid #ddd; padding-left: 8px; }
.side-by-side .plots { flex-direction: column; }
.picture-box { position: relative; } canvas.picture { position: absolute; cursor: crosshair; }
.picture-area { fill: #fff; stroke: #999; } .picture-height { stroke: #1f4e9c; stroke-width: 1.2; }
.picture-cursor { stroke: #d62728; stroke-width: 1.5; } svg.defs { position: absolute; }
)css";

// A control's event ends in draw, which empties the cell group and rebuilds it; show also draws
// the records of equal stamp in the other sections of a side-by-side row. The first drawing takes
// the record from the address's fragment: record=7 is an index, cut to the last one, and time= in
// hours wins over it if a drawn record has a date. The picture's colours are logarithmic: with 3
// decades, a density of a hundredth of the largest gives (3 - 2) / 3, a third of the ramp.
// data-ready is set after the last section, so an exception leaves it unset.
inline constexpr const char* kPageScript = R"js((function () {
  'use strict';
  function fail(message) {
    document.body.setAttribute('data-script-error', message);
    var p = document.createElement('p');
    p.id = 'script-error';
    p.textContent = 'script error: ' + message;
    document.body.insertBefore(p, document.body.firstChild);
  }
  window.addEventListener('error', function (e) { fail(String(e.message)); });
  try {
    var data = JSON.parse(document.getElementById('quellan-data').textContent);
    var polar = data.polar;
    var SVG = 'http://www.w3.org/2000/svg';
    var c1 = function (v) { return String(Math.round(v * 10) / 10); };
    var point = function (frame, r, deg) {
      var a = deg * 0.01745329;
      if (frame === 'model') return c1(polar.cx + r * Math.cos(a)) + ' ' + c1(polar.cy - r * Math.sin(a));
      return c1(polar.cx + r * Math.sin(a)) + ' ' + c1(polar.cy - r * Math.cos(a));
    };
    var ramp = polar.ramp.map(function (s) {
      return [parseInt(s.substr(1, 2), 16), parseInt(s.substr(3, 2), 16), parseInt(s.substr(5, 2), 16)];
    });
    var colour = function (t) {
      if (t === null || isNaN(t)) return polar.unreadable;
      t = Math.min(1, Math.max(0, t)) * (ramp.length - 1);
      var low = Math.min(Math.floor(t), ramp.length - 2), w = t - low, out = '#';
      for (var i = 0; i < 3; i++) {
        var c = Math.round(ramp[low][i] + (ramp[low + 1][i] - ramp[low][i]) * w);
        out += (c < 16 ? '0' : '') + c.toString(16);
      }
      return out;
    };
    var niceStep = function (raw) {
      if (!(raw > 0)) return 1;
      var power = Math.pow(10, Math.floor(Math.log10(raw)));
      var factors = [1, 2, 5, 10];
      for (var i = 0; i < factors.length; i++) if (factors[i] * power >= raw) return factors[i] * power;
      return 10 * power;
    };
    var fixed = function (v, d) { return v === null ? 'missing' : v.toFixed(d); };
    // The same words as the C++ writer's PolarFrameTitle.
    var frameTitle = function (grid, from) {
      return 'drawn ' + (from ? 'coming from' : 'going to') + ', degrees ' +
             (grid.frame === 'model' ? "counterclockwise from the grid's x-axis" : 'clockwise from north');
    };
    var axis = data.axis, geo = polar.picture;
    var span = Math.max(1, axis.end_hours - axis.start_hours);
    // The time-frequency picture: each column's densities as colours, a power of ten
    // below the largest per step of the scale, in the frequency bins of the polar plot.
    var paint = function (section, grid) {
      var canvas = section.querySelector('canvas.picture');
      if (!canvas) return;
      var context = canvas.getContext('2d'), picture = grid.picture;
      var w = canvas.width, h = canvas.height, outer = grid.edges[grid.edges.length - 1];
      context.clearRect(0, 0, w, h);
      var painted = 0, reach = Math.max(picture.column_hours, picture.interval_hours);
      var floor = Math.log10(picture.largest > 0 ? picture.largest : 1) - geo.decades;
      picture.columns.forEach(function (column, i) {
        // A column reaches as far as the file's interval, up to the next one: a file of
        // six-hourly records is no row of stripes; hours missing beyond it stay blank.
        var next = i + 1 < picture.columns.length ? picture.columns[i + 1][0] : column[0] + picture.column_hours;
        var hours = Math.max(picture.column_hours, Math.min(reach, next - column[0]));
        var x = w * (column[0] - axis.start_hours) / span, width = Math.max(1, w * hours / span);
        column[1].forEach(function (v, f) {
          var y0 = h * (1 - grid.edges[f + 1] / outer), y1 = h * (1 - grid.edges[f] / outer);
          context.fillStyle = v === null ? polar.unreadable : colour(v > 0 ? (Math.log10(v) - floor) / geo.decades : 0);
          context.fillRect(Math.floor(x), Math.floor(y0), Math.ceil(width), Math.ceil(y1 - y0) + 1);
          painted++;
        });
      });
      var pixels = context.getImageData(0, 0, w, h).data, coloured = 0;
      for (var i = 0; i < pixels.length; i += 4) if (pixels[i + 3] > 0) coloured++;
      canvas.setAttribute('data-painted', String(painted));
      canvas.setAttribute('data-coloured-pixels', String(coloured));
    };
    var cursor = function (section, record) {
      var line = section.querySelector('line.picture-cursor');
      if (!line) return;
      if (record.hours === null) { line.setAttribute('visibility', 'hidden'); return; }
      var x = c1(geo.left + geo.width * (record.hours - axis.start_hours) / span);
      line.setAttribute('x1', x);
      line.setAttribute('x2', x);
      line.removeAttribute('visibility');
    };
    // The drawn record nearest to a time.
    var nearest = function (grid, hours) {
      var best = -1;
      grid.records.forEach(function (record, i) {
        if (record.hours === null) return;
        if (best < 0 || Math.abs(record.hours - hours) < Math.abs(grid.records[best].hours - hours)) best = i;
      });
      return best;
    };
    var draw = function (section, grid, index) {
      var record = grid.records[index];
      cursor(section, record);
      var svg = section.querySelector('svg.polar');
      // Coming from: each cell drawn opposite its going-to direction, the spokes' labels kept.
      var from = svg.getAttribute('data-sense') === 'from', turn = from ? 180 : 0;
      svg.querySelector('text.polar-frame').textContent = frameTitle(grid, from);
      var shade = svg.querySelector('g.half-plane-shade');
      if (shade) {
        if (from) shade.setAttribute('transform', 'rotate(180 ' + polar.cx + ' ' + polar.cy + ')');
        else shade.removeAttribute('transform');
      }
      var cells = svg.querySelector('g.cells');
      while (cells.firstChild) cells.removeChild(cells.firstChild);
      var nd = grid.directions.length, half = grid.direction_step / 2;
      var outer = grid.edges[grid.edges.length - 1], radius = polar.radius;
      var largest = 0;
      record.densities.forEach(function (v) { if (v !== null && v > largest) largest = v; });
      for (var f = 0; f < grid.frequencies.length; f++) {
        var r0 = radius * grid.edges[f] / outer, r1 = radius * grid.edges[f + 1] / outer;
        for (var j = 0; j < nd; j++) {
          var a0 = grid.directions[j] + turn - half, a1 = grid.directions[j] + turn + half;
          var v = record.densities[f * nd + j];
          var path = document.createElementNS(SVG, 'path');
          path.setAttribute('d', 'M' + point(grid.frame, r0, a0) + ' L' + point(grid.frame, r1, a0) + ' L' +
                            point(grid.frame, r1, a1) + ' L' + point(grid.frame, r0, a1) + ' Z');
          path.setAttribute('fill', colour(v === null ? null : (largest > 0 ? v / largest : 0)));
          path.setAttribute('class', 'cell');
          cells.appendChild(path);
        }
      }
      cells.setAttribute('data-count', String(grid.frequencies.length * nd));
      svg.setAttribute('data-stamp', String(record.stamp));
      svg.setAttribute('data-index', String(index));
      svg.querySelectorAll('text.scale-label').forEach(function (t) {
        t.textContent = (largest * Number(t.getAttribute('data-fraction'))).toFixed(4);
      });

      var plot = section.querySelector('svg.frequency-spectrum'), geo = polar.spectrum;
      var w = geo.width - geo.left - geo.right, h = geo.height - geo.top - geo.bottom;
      var top = 0;
      record.frequency_spectrum.forEach(function (s) { if (s !== null && s > top) top = s; });
      top = top > 0 ? niceStep(top) : 1;
      var d = '', drawing = false;
      record.frequency_spectrum.forEach(function (s, i) {
        if (s === null) { drawing = false; return; }
        var xy = c1(geo.left + w * grid.frequencies[i] / outer) + ' ' + c1(geo.top + h * (1 - s / top));
        d += (d === '' ? 'M' : (drawing ? ' L' : ' M')) + xy;
        drawing = true;
      });
      var line = plot.querySelector('path.spectrum-line');
      line.setAttribute('d', d);
      line.setAttribute('data-points', String(grid.frequencies.length));
      plot.querySelectorAll('text.spectrum-tick').forEach(function (t) {
        t.textContent = (top * Number(t.getAttribute('data-fraction'))).toFixed(3);
      });

      var cellsOfTable = section.querySelectorAll('table.parameters td');
      var values = [record.date, record.reason, String(record.line),
                    fixed(record.height, 3), fixed(record.peak_frequency, 5),
                    record.peak_frequency > 0 ? (1 / record.peak_frequency).toFixed(2) : 'none',
                    fixed(record.wind_speed, 1), fixed(record.wind_direction, 2)].concat(record.diagnostics || []);
      for (var k = 0; k < cellsOfTable.length && k < values.length; k++) cellsOfTable[k].textContent = values[k];
      section.querySelector('.record-slider').value = String(index);
      section.querySelector('.record-list').value = String(index);
    };
    // Draws a record; beside the other full 2-D files of a side-by-side section, their
    // records of the same time too.
    var show = function (section, grid, index) {
      draw(section, grid, index);
      var row = section.parentNode;
      if (!row || !row.parentNode || !row.parentNode.classList.contains('side-by-side')) return;
      var stamp = grid.records[index].stamp;
      row.querySelectorAll('section.spectrum').forEach(function (other) {
        if (other === section) return;
        var otherGrid = data.spectra[Number(other.getAttribute('data-grid'))];
        for (var i = 0; i < otherGrid.records.length; i++) {
          if (otherGrid.records[i].stamp === stamp) { draw(other, otherGrid, i); return; }
        }
      });
    };
    var hash = /record=(\d+)/.exec(window.location.hash);
    var timeAsked = /time=([\d.]+)/.exec(window.location.hash);
    var senseAsked = /sense=from/.test(window.location.hash);
    document.querySelectorAll('section.spectrum').forEach(function (section) {
      var grid = data.spectra[Number(section.getAttribute('data-grid'))];
      paint(section, grid);
      if (!grid.records.length) return;
      var canvas = section.querySelector('canvas.picture');
      canvas.addEventListener('click', function (e) {
        var box = canvas.getBoundingClientRect();
        var index = nearest(grid, axis.start_hours + span * (e.clientX - box.left) / box.width);
        if (index >= 0) show(section, grid, index);
      });
      var slider = section.querySelector('.record-slider'), list = section.querySelector('.record-list');
      slider.addEventListener('input', function () { show(section, grid, Number(slider.value)); });
      list.addEventListener('change', function () { show(section, grid, Number(list.value)); });
      section.querySelectorAll('.sense-switch input').forEach(function (input) {
        input.addEventListener('change', function () {
          section.querySelector('svg.polar').setAttribute('data-sense', input.value);
          draw(section, grid, Number(list.value));
        });
      });
      if (senseAsked) {
        section.querySelector('svg.polar').setAttribute('data-sense', 'from');
        section.querySelector('.sense-switch input[value="from"]').checked = true;
      }
      var first = hash ? Math.min(Number(hash[1]), grid.records.length - 1) : grid['default'];
      if (timeAsked && nearest(grid, Number(timeAsked[1])) >= 0) first = nearest(grid, Number(timeAsked[1]));
      draw(section, grid, first);
    });
    document.body.setAttribute('data-ready', '1');
  } catch (e) {
    fail(String(e && e.message ? e.message : e));
  }
})();
)js";

}  // namespace quellan
