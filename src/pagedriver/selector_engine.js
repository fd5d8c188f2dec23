// Selector engine and element checks of pagedriver. Evaluated once in an
// isolated world of the page, where page scripts cannot reach or replace it.
// Selector forms: CSS, text=..., and within CSS the pseudo-classes
// :has-text('...') and :visible on any compound. A query starts at the
// document, or at a shadow root the driver hands in (closed roots, which
// scripts cannot reach, come from the DevTools DOM domain).
(() => {
  if (globalThis.__pagedriver) return true;
  const SKIPPED_TEXT = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'HEAD']);

  // Closed shadow roots handed in by the driver, by host: hit tests and focus
  // checks look into them as into open roots.
  const closedRoots = new WeakMap();
  // Where the running operation's query starts: the document, or a root.
  let startRoot = null;
  const shadowOf = (element) => element.shadowRoot || closedRoots.get(element) || null;

  const normalize = (text) => String(text || '').replace(/\s+/g, ' ').trim().toLowerCase();

  // Text of an element with its descendants, open shadow roots included
  // (their content is what the user sees in place of the host).
  let textCache = null;
  function nodesText(parent) {
    let text = '';
    for (let node = parent.firstChild; node; node = node.nextSibling) {
      if (node.nodeType === Node.TEXT_NODE) text += node.nodeValue;
      else if (node.nodeType === Node.ELEMENT_NODE && !SKIPPED_TEXT.has(node.nodeName)) text += elementText(node);
    }
    return text;
  }
  function elementText(element) {
    if (textCache && textCache.has(element)) return textCache.get(element);
    let text = nodesText(element);
    if (element.shadowRoot) text += nodesText(element.shadowRoot);
    if (textCache) textCache.set(element, text);
    return text;
  }

  // The parent in the composed tree: a shadow root's top elements belong to
  // its host.
  function parentOrHost(element) {
    if (element.parentElement) return element.parentElement;
    const parent = element.parentNode;
    return parent && parent.nodeType === Node.DOCUMENT_FRAGMENT_NODE && parent.host ? parent.host : null;
  }

  function childElements(element) {
    const children = Array.from(element.children);
    if (element.shadowRoot) children.push(...element.shadowRoot.children);
    return children;
  }

  // The trees a query searches: the scope's own tree, then the open shadow
  // root of each host in it (in document order), each followed by the roots
  // nested in it.
  function treesUnder(scope) {
    const trees = [scope];
    const visit = (root) => {
      if (root.shadowRoot) {
        trees.push(root.shadowRoot);
        visit(root.shadowRoot);
      }
      for (const element of root.querySelectorAll('*')) {
        if (element.shadowRoot) {
          trees.push(element.shadowRoot);
          visit(element.shadowRoot);
        }
      }
    };
    visit(scope);
    return trees;
  }

  // Ancestors of element in the composed tree, from the top down to it.
  function composedPath(element) {
    const path = [];
    for (let node = element; node; node = parentOrHost(node)) path.unshift(node);
    return path;
  }

  function documentOrderOf(a, b) {
    return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
  }

  // Order of two elements as queries list them: the composed tree's order,
  // where a host's shadow tree stands in its place, before its own children.
  function compareElements(a, b) {
    if (a === b) return 0;
    if (a.getRootNode() === b.getRootNode()) return documentOrderOf(a, b);
    const pathA = composedPath(a), pathB = composedPath(b);
    let level = 0;
    while (level < pathA.length && level < pathB.length && pathA[level] === pathB[level]) level++;
    if (level === pathA.length) return -1;
    if (level === pathB.length) return 1;
    const x = pathA[level], y = pathB[level];
    const rootX = x.getRootNode(), rootY = y.getRootNode();
    if (rootX === rootY) return documentOrderOf(x, y);
    const parent = level > 0 ? pathA[level - 1] : null;
    if (parent && rootX.host === parent) return -1;
    if (parent && rootY.host === parent) return 1;
    return documentOrderOf(x, y);
  }

  // The rendered text of element (innerText), followed by that of the open
  // shadow roots inside it, which innerText leaves out although the user
  // sees their content in place of the hosts. Parts that are not rendered
  // (display: none, or under such a host) add nothing.
  function renderedText(element) {
    let text = element instanceof HTMLElement ? element.innerText : element.textContent;
    for (const tree of treesUnder(element)) {
      if (tree === element || !tree.host || !tree.host.checkVisibility()) continue;
      for (const node of tree.childNodes) {
        let part = '';
        if (node.nodeType === Node.TEXT_NODE) part = node.nodeValue.trim();
        else if (node instanceof HTMLElement && !SKIPPED_TEXT.has(node.nodeName) && node.checkVisibility())
          part = node.innerText;
        if (part) text += (text && !text.endsWith('\n') ? '\n' : '') + part;
      }
    }
    return text;
  }

  function isVisible(element) {
    if (!element || !element.isConnected) return false;
    if (typeof element.checkVisibility === 'function' && !element.checkVisibility()) return false;
    const style = getComputedStyle(element);
    if (style.visibility !== 'visible') return false;
    const rect = element.getBoundingClientRect();
    return rect.width > 0 && rect.height > 0;
  }

  // Splits at top-level commas (outside quotes, brackets and parentheses).
  function splitAlternatives(selector) {
    const parts = [];
    let depth = 0, quote = null, start = 0;
    for (let i = 0; i < selector.length; i++) {
      const c = selector[i];
      if (quote) {
        if (c === '\\') i++;
        else if (c === quote) quote = null;
      } else if (c === '"' || c === "'") quote = c;
      else if (c === '(' || c === '[') depth++;
      else if (c === ')' || c === ']') depth--;
      else if (c === ',' && depth === 0) {
        parts.push(selector.slice(start, i));
        start = i + 1;
      }
    }
    parts.push(selector.slice(start));
    return parts.map((part) => part.trim()).filter((part) => part.length > 0);
  }

  // Takes the engine's own pseudo-classes (:has-text('...') and :visible) out
  // of a selector, putting `replacement` in their place; what remains is CSS
  // for the browser.
  function takeEnginePseudoClasses(text, replacement) {
    const compound = { css: '', hasText: [], visible: false };
    let depth = 0, quote = null;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quote) {
        compound.css += c;
        if (c === '\\') compound.css += text[++i] || '';
        else if (c === quote) quote = null;
        continue;
      }
      if (depth === 0 && c === ':') {
        const rest = text.slice(i);
        const hasText = rest.match(/^:has-text\(\s*(?:'((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")\s*\)/);
        if (hasText) {
          const raw = hasText[1] !== undefined ? hasText[1] : hasText[2];
          compound.hasText.push(normalize(raw.replace(/\\(.)/g, '$1')));
          compound.css += replacement;
          i += hasText[0].length - 1;
          continue;
        }
        const visible = rest.match(/^:visible(?![\w-])/);
        if (visible) {
          compound.visible = true;
          compound.css += replacement;
          i += visible[0].length - 1;
          continue;
        }
      }
      compound.css += c;
      if (c === '\\') compound.css += text[++i] || '';
      else if (c === '"' || c === "'") quote = c;
      else if (c === '(' || c === '[') depth++;
      else if (c === ')' || c === ']') depth--;
    }
    return compound;
  }

  function parseCompound(text) {
    const compound = takeEnginePseudoClasses(text, '');
    if (!compound.css) compound.css = '*';
    return compound;
  }

  // One alternative: compound selectors joined by combinators; any compound
  // may carry the engine's pseudo-classes. Without them the browser matches
  // the whole alternative at once. `css` keeps the alternative's structure
  // with a no-op in place of each engine pseudo-class, so the browser checks
  // its syntax.
  function parseAlternative(text) {
    const { compounds, combinators } = splitComplex(text);
    const parsed = compounds.map(parseCompound);
    const extended = parsed.some((compound) => compound.visible || compound.hasText.length > 0);
    const css = extended ? takeEnginePseudoClasses(text, ':is(*)').css : text;
    return { css, compounds: parsed, combinators, extended };
  }

  // "div.a > span + b" -> compounds [div.a, span, b], combinators [>, +].
  function splitComplex(css) {
    const compounds = [], combinators = [];
    let depth = 0, quote = null, current = '', pending = null;
    const finish = () => {
      if (current) compounds.push(current);
      current = '';
    };
    for (let i = 0; i < css.length; i++) {
      const c = css[i];
      if (quote) {
        current += c;
        if (c === '\\') current += css[++i] || '';
        else if (c === quote) quote = null;
        continue;
      }
      if (depth === 0 && (c === ' ' || c === '\t' || c === '\n' || c === '>' || c === '+' || c === '~')) {
        finish();
        if (c !== ' ' && c !== '\t' && c !== '\n') pending = c;
        continue;
      }
      if (!current && compounds.length) {
        combinators.push(pending || ' ');
        pending = null;
      }
      current += c;
      if (c === '\\') current += css[++i] || '';
      else if (c === '"' || c === "'") quote = c;
      else if (c === '(' || c === '[') depth++;
      else if (c === ')' || c === ']') depth--;
    }
    finish();
    return { compounds, combinators };
  }

  // Whether the ancestors and siblings of element, which matches compound
  // `index`, satisfy the selector's earlier parts. Descendant and child
  // combinators cross from a shadow tree to its host; sibling combinators
  // stay among siblings.
  function matchesCompound(element, compound) {
    if (!element.matches(compound.css)) return false;
    if (compound.visible && !isVisible(element)) return false;
    return !compound.hasText.some((text) => !normalize(elementText(element)).includes(text));
  }

  function matchesBefore(element, parts, index) {
    if (index === 0) return true;
    const combinator = parts.combinators[index - 1];
    const previous = parts.compounds[index - 1];
    if (combinator === '>') {
      const parent = parentOrHost(element);
      return !!parent && matchesCompound(parent, previous) && matchesBefore(parent, parts, index - 1);
    }
    if (combinator === '+') {
      const sibling = element.previousElementSibling;
      return !!sibling && matchesCompound(sibling, previous) && matchesBefore(sibling, parts, index - 1);
    }
    if (combinator === '~') {
      for (let sibling = element.previousElementSibling; sibling; sibling = sibling.previousElementSibling)
        if (matchesCompound(sibling, previous) && matchesBefore(sibling, parts, index - 1)) return true;
      return false;
    }
    for (let ancestor = parentOrHost(element); ancestor; ancestor = parentOrHost(ancestor))
      if (matchesCompound(ancestor, previous) && matchesBefore(ancestor, parts, index - 1)) return true;
    return false;
  }

  function parse(selector) {
    const trimmed = selector.trim();
    if (trimmed.startsWith('text=')) {
      let text = trimmed.slice(5);
      const quoted = text.match(/^"(.*)"$/s) || text.match(/^'(.*)'$/s);
      if (quoted) return { kind: 'text', exact: true, text: quoted[1].replace(/\s+/g, ' ').trim() };
      return { kind: 'text', exact: false, text: normalize(text) };
    }
    return { kind: 'css', source: trimmed, alternatives: splitAlternatives(trimmed).map(parseAlternative) };
  }

  function textMatches(element, parsed) {
    const raw = elementText(element);
    if (parsed.exact) return raw.replace(/\s+/g, ' ').trim() === parsed.text;
    return normalize(raw).includes(parsed.text);
  }

  function containsText(element, parsed) {
    if (parsed.exact) return normalize(elementText(element)).includes(normalize(parsed.text));
    return normalize(elementText(element)).includes(parsed.text);
  }

  // Smallest elements whose text matches: descend while a child still
  // contains the text; where none does, the element itself is the match.
  function queryText(scope, parsed) {
    const found = [];
    const visit = (element) => {
      if (SKIPPED_TEXT.has(element.nodeName) || !containsText(element, parsed)) return;
      let childMatched = false;
      for (const child of childElements(element)) {
        if (!SKIPPED_TEXT.has(child.nodeName) && containsText(child, parsed)) {
          childMatched = true;
          visit(child);
        }
      }
      if (!childMatched && textMatches(element, parsed)) found.push(element);
    };
    const roots = scope.nodeType === Node.DOCUMENT_NODE ? [scope.documentElement] : childElements(scope);
    for (const root of roots) if (root) visit(root);
    return found.length > 1 ? found.sort(compareElements) : found;
  }

  // The browser checks the selector's syntax.
  function syntaxError(alternative) {
    try {
      document.createDocumentFragment().querySelector(alternative.css);
      return '';
    } catch (error) {
      return error.message;
    }
  }

  function checkSyntax(parsed) {
    if (parsed.checked) return;
    if (parsed.alternatives.some(syntaxError)) throw new Error('selector-syntax:"' + parsed.source + '" is not a valid selector');
    parsed.checked = true;
  }

  // CSS in every open shadow root under scope. In the scope's own tree of a
  // document the browser matches a plain alternative whole; otherwise the
  // last compound is matched by the browser and the combinators before it
  // are followed, across shadow hosts.
  function queryCss(scope, parsed) {
    checkSyntax(parsed);
    const trees = treesUnder(scope);
    const nativeScope = scope.nodeType === Node.DOCUMENT_NODE || scope.getRootNode().nodeType === Node.DOCUMENT_NODE;
    const result = [];
    let treesWithMatches = 0;
    for (const tree of trees) {
      const found = new Set();
      for (const alternative of parsed.alternatives) {
        if (tree === scope && nativeScope && !alternative.extended) {
          for (const element of tree.querySelectorAll(alternative.css)) found.add(element);
          continue;
        }
        const last = alternative.compounds.length - 1;
        for (const element of tree.querySelectorAll(alternative.compounds[last].css)) {
          if (matchesCompound(element, alternative.compounds[last]) && matchesBefore(element, alternative, last))
            found.add(element);
        }
      }
      if (found.size > 0) treesWithMatches++;
      result.push(...found);
    }
    return treesWithMatches > 1 || parsed.alternatives.length > 1 ? result.sort(compareElements) : result;
  }

  function documentOrder(elements) {
    return elements.sort(compareElements);
  }

  const parsedCache = new Map();
  function parsedSelector(selector) {
    let parsed = parsedCache.get(selector);
    if (!parsed) {
      parsed = parse(selector);
      parsedCache.set(selector, parsed);
    }
    return parsed;
  }

  // steps: [{selector, nth}] where nth is null, or an index (negative from the end).
  function resolve(steps) {
    textCache = new Map();
    try {
      return resolveSteps(steps);
    } finally {
      textCache = null;
    }
  }

  function resolveSteps(steps) {
    // Every part's syntax is checked, also where an earlier part matched
    // nothing.
    for (const step of steps) {
      if (step.selector === ':scope-self') continue;
      const parsed = parsedSelector(step.selector);
      if (parsed.kind === 'css') checkSyntax(parsed);
    }
    let scopes = [startRoot || document];
    for (const step of steps) {
      if (step.selector === ':scope-self') {
        const index = step.nth < 0 ? scopes.length + step.nth : step.nth;
        scopes = index >= 0 && index < scopes.length ? [scopes[index]] : [];
        continue;
      }
      const parsed = parsedSelector(step.selector);
      const found = new Set();
      for (const scope of scopes) {
        const matches = parsed.kind === 'text' ? queryText(scope, parsed) : queryCss(scope, parsed);
        for (const element of matches) found.add(element);
      }
      let elements = scopes.length > 1 ? documentOrder(Array.from(found)) : Array.from(found);
      if (step.nth !== null && step.nth !== undefined) {
        const index = step.nth < 0 ? elements.length + step.nth : step.nth;
        elements = index >= 0 && index < elements.length ? [elements[index]] : [];
      }
      scopes = elements;
    }
    return scopes;
  }

  function describe(element) {
    let text = '<' + element.nodeName.toLowerCase();
    for (const name of ['id', 'class', 'type', 'name']) {
      const value = element.getAttribute && element.getAttribute(name);
      if (value) text += ' ' + name + '="' + value.slice(0, 40) + '"';
    }
    const inner = normalize(elementText(element)).slice(0, 30);
    return text + '>' + inner + '</' + element.nodeName.toLowerCase() + '>';
  }

  // The one element a single-element operation acts on.
  function target(steps, strict) {
    const elements = resolve(steps);
    if (strict && elements.length > 1) {
      return { strict: elements.length + ' elements: ' + elements.slice(0, 3).map(describe).join(', ') };
    }
    return { element: elements[0] || null };
  }

  function isDisabled(element) {
    if (['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'OPTION', 'OPTGROUP'].includes(element.nodeName) && element.disabled)
      return true;
    const fieldset = element.closest && element.closest('fieldset[disabled]');
    if (fieldset && ['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA'].includes(element.nodeName)) return true;
    return element.getAttribute && element.getAttribute('aria-disabled') === 'true';
  }

  const TYPABLE_INPUTS = new Set(['', 'text', 'search', 'password', 'email', 'tel', 'url', 'number']);
  const SET_VALUE_INPUTS = new Set(['date', 'time', 'datetime-local', 'month', 'week', 'color', 'range']);

  function nextFrame() {
    return new Promise((done) => {
      const timer = setTimeout(done, 100);
      requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(timer); done(); }));
    });
  }

  function deepElementFromPoint(x, y) {
    let element = document.elementFromPoint(x, y);
    while (element && shadowOf(element)) {
      const inner = shadowOf(element).elementFromPoint(x, y);
      if (!inner || inner === element) break;
      element = inner;
    }
    return element;
  }

  // The focused element, looking into open shadow roots.
  function deepActiveElement() {
    let active = document.activeElement;
    while (active && shadowOf(active) && shadowOf(active).activeElement) active = shadowOf(active).activeElement;
    return active;
  }

  // The selection as the element's own tree sees it (the document's
  // selection shows a shadow tree's nodes as their host).
  function selectionOf(element) {
    const root = element.getRootNode();
    return (root !== document && typeof root.getSelection === 'function' && root.getSelection()) || getSelection();
  }

  function scrollIfNeeded(element) {
    const rect = element.getBoundingClientRect();
    const inside = rect.top >= 0 && rect.left >= 0 && rect.bottom <= innerHeight && rect.right <= innerWidth;
    if (inside) return;
    if (typeof element.scrollIntoViewIfNeeded === 'function') element.scrollIntoViewIfNeeded(true);
    else element.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  }

  // Each check answers {retry: reason} while the element is not ready,
  // {strict: text} on a strictness violation, {error: text} when the action
  // can never succeed, or its result.
  const engine = {
    count(steps) { return resolve(steps).length; },

    state(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      return { attached: !!found.element, visible: isVisible(found.element) };
    },

    element(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) throw new Error('strict:' + found.strict);
      return found.element;
    },

    async clickPoint(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { retry: 'waiting for the element to be attached' };
      if (!isVisible(element)) return { retry: 'waiting for the element to be visible' };
      if (isDisabled(element)) return { retry: 'waiting for the element to be enabled' };
      scrollIfNeeded(element);
      const before = element.getBoundingClientRect();
      await nextFrame();
      if (!element.isConnected) return { retry: 'the element was detached' };
      const rect = element.getBoundingClientRect();
      if (rect.x !== before.x || rect.y !== before.y || rect.width !== before.width || rect.height !== before.height)
        return { retry: 'waiting for the element to be stable' };
      const x = Math.min(Math.max(rect.left + rect.width / 2, 0), innerWidth - 1);
      const y = Math.min(Math.max(rect.top + rect.height / 2, 0), innerHeight - 1);
      const hit = deepElementFromPoint(x, y);
      let owner = hit;
      while (owner && owner !== element) owner = owner.parentNode || owner.host;
      if (!owner) return { retry: (hit ? describe(hit) : 'nothing') + ' receives the click instead of the element' };
      return { x, y };
    },

    prepareFill(steps, strict, value) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { retry: 'waiting for the element to be attached' };
      if (!isVisible(element)) return { retry: 'waiting for the element to be visible' };
      if (isDisabled(element)) return { retry: 'waiting for the element to be enabled' };
      if (element.nodeName === 'INPUT') {
        const type = (element.getAttribute('type') || '').toLowerCase();
        if (element.readOnly) return { retry: 'waiting for the element to be editable' };
        if (SET_VALUE_INPUTS.has(type)) {
          element.focus();
          element.value = value;
          element.dispatchEvent(new Event('input', { bubbles: true }));
          element.dispatchEvent(new Event('change', { bubbles: true }));
          return { done: true };
        }
        if (!TYPABLE_INPUTS.has(type)) return { error: 'input of type "' + type + '" cannot be filled' };
        element.focus();
        element.select();
        return { insert: true };
      }
      if (element.nodeName === 'TEXTAREA') {
        if (element.readOnly) return { retry: 'waiting for the element to be editable' };
        element.focus();
        element.select();
        return { insert: true };
      }
      if (element.isContentEditable) {
        element.focus();
        const range = document.createRange();
        range.selectNodeContents(element);
        const selection = selectionOf(element);
        selection.removeAllRanges();
        selection.addRange(range);
        return { insert: true };
      }
      return { error: 'the element is not an <input>, <textarea> or [contenteditable] element' };
    },

    focus(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      if (!found.element) return { retry: 'waiting for the element to be attached' };
      const element = found.element;
      if (element !== deepActiveElement()) {
        element.focus();
        const selection = selectionOf(element);
        if (element.isContentEditable && !element.contains(selection.anchorNode)) {
          const range = document.createRange();
          range.selectNodeContents(element);
          range.collapse(false);
          selection.removeAllRanges();
          selection.addRange(range);
        }
      }
      return { done: true };
    },

    inputValue(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { retry: 'waiting for the element to be attached' };
      if (!['INPUT', 'TEXTAREA', 'SELECT'].includes(element.nodeName))
        return { error: 'the element is not an <input>, <textarea> or <select> element' };
      return { value: element.value };
    },

    innerText(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { retry: 'waiting for the element to be attached' };
      return { value: element instanceof HTMLElement ? element.innerText : element.textContent };
    },

    innerTextWithShadowRoots(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { retry: 'waiting for the element to be attached' };
      return { value: renderedText(element) };
    },

    fileInput(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) throw new Error('strict:' + found.strict);
      const element = found.element;
      if (!element) return null;
      if (element.nodeName !== 'INPUT' || (element.getAttribute('type') || '').toLowerCase() !== 'file')
        throw new Error('element:the element is not an <input type="file"> element');
      return element;
    },

    scrollIntoView(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { retry: 'waiting for the element to be attached' };
      if (!isVisible(element)) return { retry: 'waiting for the element to be visible' };
      scrollIfNeeded(element);
      return { done: true };
    },

    // The point (x, y) of the frame whose element steps name, in this
    // document's viewport. mode 'offset' only converts; 'scroll' first
    // scrolls the point into view; 'hit' also requires that the frame's
    // element is what receives a click there (nothing covers it).
    framePoint(steps, strict, x, y, mode) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const frame = found.element;
      if (!frame) return { retry: 'waiting for the frame element to be attached' };
      if (mode !== 'offset' && !isVisible(frame)) return { retry: 'waiting for the frame element to be visible' };
      const offset = () => {
        const rect = frame.getBoundingClientRect();
        const style = getComputedStyle(frame);
        return {
          x: rect.left + frame.clientLeft + parseFloat(style.paddingLeft) + x,
          y: rect.top + frame.clientTop + parseFloat(style.paddingTop) + y,
        };
      };
      let point = offset();
      if (mode === 'offset') return point;
      if (point.x < 0 || point.y < 0 || point.x >= innerWidth || point.y >= innerHeight) {
        scrollBy(point.x - innerWidth / 2, point.y - innerHeight / 2);
        point = offset();
      }
      if (point.x < 0 || point.y < 0 || point.x >= innerWidth || point.y >= innerHeight)
        return { retry: 'waiting for the point in the frame to scroll into view' };
      if (mode === 'hit') {
        const hit = deepElementFromPoint(point.x, point.y);
        if (hit !== frame)
          return { retry: (hit ? describe(hit) : 'nothing') + ' receives the click instead of the frame ' + describe(frame) };
      }
      return point;
    },

    boundingBox(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { box: null };
      const rect = element.getBoundingClientRect();
      if (rect.width === 0 && rect.height === 0 && !isVisible(element)) return { box: null };
      return { box: { x: rect.x, y: rect.y, width: rect.width, height: rect.height } };
    }
  };
  // Runs an operation with its query starting at root (a shadow root the
  // driver resolved; null for the document). The query is resolved before
  // an operation first waits, so the start is reset once it returns.
  engine.run = function (root, operation, args) {
    if (root && root.host && !root.host.shadowRoot) closedRoots.set(root.host, root);
    startRoot = root || null;
    try {
      return engine[operation](...args);
    } finally {
      startRoot = null;
    }
  };
  Object.freeze(engine);
  Object.defineProperty(globalThis, '__pagedriver', { value: engine, configurable: false });
  return true;
})()
