// Marks the phone numbers of a shown message as links, in two steps that the
// module runs in the mail view's own script world: `scan` hands out the
// message's text pieces (the module finds the numbers in them with the same
// rules as the call bar's menu), `mark` wraps the numbers it was given. It
// touches the message only through the DOM: it runs nothing of the message,
// reads text nodes and writes text nodes, never markup. A click is handed to
// the mail view's own "element clicked" channel; the module dials only the
// numbers it marked itself, looked up by the element's id.
(function () {
  'use strict';
  if (window.vozerudivNumbers) return;

  // Text in these is not the reader's (or, in a link, already has a meaning
  // of its own): it is never marked.
  var notMarked = { A: 1, SCRIPT: 1, STYLE: 1, TEXTAREA: 1, INPUT: 1, BUTTON: 1, SELECT: 1, OPTION: 1,
    HEAD: 1, TITLE: 1, NOSCRIPT: 1, TEMPLATE: 1, OBJECT: 1, IFRAME: 1, svg: 1, math: 1 };
  // Not shown at all: no context for a neighbour either.
  var hidden = { SCRIPT: 1, STYLE: 1, HEAD: 1, TITLE: 1, NOSCRIPT: 1, TEMPLATE: 1 };
  // Elements that stay within a line; any other one ends it.
  var inline = { A: 1, ABBR: 1, ACRONYM: 1, B: 1, BDI: 1, BDO: 1, BIG: 1, CITE: 1, CODE: 1, DEL: 1, DFN: 1,
    EM: 1, FONT: 1, I: 1, INS: 1, KBD: 1, LABEL: 1, MARK: 1, Q: 1, S: 1, SAMP: 1, SMALL: 1, SPAN: 1,
    STRIKE: 1, STRONG: 1, SUB: 1, SUP: 1, TT: 1, U: 1, VAR: 1 };
  var maxPieces = 20000;
  var scans = {};
  var generation = 0;

  function findDocument(doc, frameId, depth) {
    if (frameId === '') return doc;
    if (!doc || depth > 16) return null;
    var frames = doc.getElementsByTagName('iframe');
    for (var i = 0; i < frames.length; i++) {
      var inner = null;
      try { inner = frames[i].contentDocument; } catch (e) { inner = null; }
      if (frames[i].id === frameId) return inner;
      var found = findDocument(inner, frameId, depth + 1);
      if (found) return found;
    }
    return null;
  }

  function digit(text) { return /[0-9]/.test(text); }

  // The page's text in reading order: text nodes, and "\n" for each line
  // or block end. Walked with a stack of its own: a message may nest deeper
  // than a script may recurse.
  function flatten(body) {
    var items = [];
    var stack = [{ node: body, marked: true, leaving: false }];
    while (stack.length > 0) {
      var top = stack.pop();
      var node = top.node;
      if (top.leaving) { items.push('\n'); continue; }
      if (node.nodeType === 3) {
        items.push({ node: node, marked: top.marked });
        continue;
      }
      if (node.nodeType !== 1) continue;
      var tag = node.tagName;
      if (hidden[tag] || hidden[tag.toUpperCase()]) { items.push('\n'); continue; }
      if (tag.toUpperCase() === 'BR') { items.push('\n'); continue; }
      var isInline = inline[tag.toUpperCase()] === 1;
      var marked = top.marked && !notMarked[tag] && !notMarked[tag.toUpperCase()] && !node.isContentEditable;
      if (!isInline) {
        items.push('\n');
        stack.push({ node: node, marked: marked, leaving: true });
      }
      for (var c = node.childNodes.length - 1; c >= 0; c--) {
        stack.push({ node: node.childNodes[c], marked: marked, leaving: false });
      }
    }
    return items;
  }

  function textOf(item) { return typeof item === 'string' ? item : item.node.data; }

  // The character before item i, as the reader sees it.
  function before(items, i) {
    for (var j = i - 1; j >= 0; j--) {
      var text = textOf(items[j]);
      if (text.length > 0) return text.charAt(text.length - 1);
    }
    return '\n';
  }

  // The two characters after item i.
  function after(items, i) {
    var out = '';
    for (var j = i + 1; j < items.length && out.length < 2; j++) {
      out += textOf(items[j]).substring(0, 2 - out.length);
    }
    return out.length < 2 ? out + '\n' : out;
  }

  function scan(frameId) {
    var doc = findDocument(document, frameId, 0);
    if (!doc || !doc.body) return null;
    var items = flatten(doc.body);
    var pieces = [];
    var nodes = [];
    var texts = [];
    for (var i = 0; i < items.length && nodes.length < maxPieces; i++) {
      var item = items[i];
      if (typeof item === 'string' || !item.marked || !digit(item.node.data)) continue;
      nodes.push(item.node);
      texts.push(item.node.data);
      pieces.push(before(items, i), item.node.data, after(items, i));
    }
    generation += 1;
    scans[frameId] = { generation: generation, nodes: nodes, texts: texts };
    return [String(generation)].concat(pieces);
  }

  function clicker(channel) {
    return function (event) {
      if (event.type === 'keydown' && event.key !== 'Enter' && event.key !== ' ') return;
      // A press and release that selected text is a selection, not a click.
      var selection = this.ownerDocument.getSelection();
      if (event.type === 'click' && selection && !selection.isCollapsed && String(selection).length > 0) return;
      event.preventDefault();
      var handlers = window.webkit && window.webkit.messageHandlers;
      if (handlers && handlers[channel]) handlers[channel].postMessage(String(this.id));
    };
  }

  // marks: [piece, start, length, id, title] in the order of the scan's
  // pieces and, within one, of their starts. A piece whose text changed
  // since the scan is left alone.
  function mark(frameId, scanned, marks, channel) {
    var scanState = scans[frameId];
    var clicked = clicker(channel);
    if (!scanState || scanState.generation !== scanned) return 0;
    delete scans[frameId];
    var done = 0;
    for (var k = marks.length - 1; k >= 0;) {
      var piece = marks[k][0];
      var node = scanState.nodes[piece];
      var intact = node && node.isConnected && node.data === scanState.texts[piece] && node.parentNode;
      for (; k >= 0 && marks[k][0] === piece; k--) {
        if (!intact) continue;
        var start = marks[k][1];
        var length = marks[k][2];
        if (start + length > node.data.length) continue;
        var doc = node.ownerDocument;
        var number = node.splitText(start);
        number.splitText(length);
        var link = doc.createElement('a');
        link.className = 'vozerudiv-number';
        link.id = marks[k][3];
        link.setAttribute('role', 'link');
        link.tabIndex = 0;
        link.title = marks[k][4];
        link.style.cssText = 'color: -webkit-link; text-decoration: underline; cursor: pointer;';
        link.onclick = clicked;
        link.onkeydown = clicked;
        number.parentNode.replaceChild(link, number);
        link.appendChild(number);
        done += 1;
      }
    }
    return done;
  }

  window.vozerudivNumbers = { scan: scan, mark: mark };
})();
