// Selector engine and element checks of pagedriver. Evaluated once in an
// isolated world of the page, where page scripts cannot reach or replace it.
// Selector forms: CSS, text=..., css:has-text('...'), css:visible.
(() => {
  if (globalThis.__pagedriver) return true;
  const SKIPPED_TEXT = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'HEAD']);

  const normalize = (text) => String(text || '').replace(/\s+/g, ' ').trim().toLowerCase();

  function elementText(element) {
    let text = '';
    for (let node = element.firstChild; node; node = node.nextSibling) {
      if (node.nodeType === Node.TEXT_NODE) text += node.nodeValue;
      else if (node.nodeType === Node.ELEMENT_NODE && !SKIPPED_TEXT.has(node.nodeName)) text += elementText(node);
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

  const HAS_TEXT = /:has-text\(\s*(?:'((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")\s*\)\s*$/;
  const VISIBLE = /:visible\s*$/;

  // One alternative: a CSS part followed by any of :has-text('...') and :visible.
  function parseAlternative(text) {
    const result = { css: text, hasText: [], visible: false };
    for (;;) {
      const hasText = result.css.match(HAS_TEXT);
      if (hasText) {
        const raw = hasText[1] !== undefined ? hasText[1] : hasText[2];
        result.hasText.push(normalize(raw.replace(/\\(.)/g, '$1')));
        result.css = result.css.slice(0, hasText.index);
        continue;
      }
      const visible = result.css.match(VISIBLE);
      if (visible) {
        result.visible = true;
        result.css = result.css.slice(0, visible.index);
        continue;
      }
      break;
    }
    result.css = result.css.trim() || '*';
    return result;
  }

  function parse(selector) {
    const trimmed = selector.trim();
    if (trimmed.startsWith('text=')) {
      let text = trimmed.slice(5);
      const quoted = text.match(/^"(.*)"$/s) || text.match(/^'(.*)'$/s);
      if (quoted) return { kind: 'text', exact: true, text: quoted[1].replace(/\s+/g, ' ').trim() };
      return { kind: 'text', exact: false, text: normalize(text) };
    }
    return { kind: 'css', alternatives: splitAlternatives(trimmed).map(parseAlternative) };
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
      for (const child of element.children) {
        if (!SKIPPED_TEXT.has(child.nodeName) && containsText(child, parsed)) {
          childMatched = true;
          visit(child);
        }
      }
      if (!childMatched && textMatches(element, parsed)) found.push(element);
    };
    const roots = scope.nodeType === Node.DOCUMENT_NODE ? [scope.documentElement] : Array.from(scope.children);
    for (const root of roots) if (root) visit(root);
    return found;
  }

  function queryCss(scope, parsed) {
    const found = new Set();
    for (const alternative of parsed.alternatives) {
      let elements;
      try {
        elements = scope.querySelectorAll(alternative.css);
      } catch (error) {
        throw new Error('selector-syntax:' + error.message);
      }
      for (const element of elements) {
        if (alternative.visible && !isVisible(element)) continue;
        if (alternative.hasText.some((text) => !normalize(elementText(element)).includes(text))) continue;
        found.add(element);
      }
    }
    return Array.from(found);
  }

  function documentOrder(elements) {
    return elements.sort((a, b) => {
      if (a === b) return 0;
      return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
    });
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
    let scopes = [document];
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
      if (parsed.kind === 'css' && parsed.alternatives.length > 1) elements = documentOrder(elements);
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
    while (element && element.shadowRoot) {
      const inner = element.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === element) break;
      element = inner;
    }
    return element;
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
        const selection = getSelection();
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
      if (element !== document.activeElement) {
        element.focus();
        if (element.isContentEditable && !element.contains(getSelection().anchorNode)) {
          const range = document.createRange();
          range.selectNodeContents(element);
          range.collapse(false);
          getSelection().removeAllRanges();
          getSelection().addRange(range);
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

    boundingBox(steps, strict) {
      const found = target(steps, strict);
      if (found.strict) return found;
      const element = found.element;
      if (!element) return { box: null };
      const rect = element.getBoundingClientRect();
      if (rect.width === 0 && rect.height === 0 && !isVisible(element)) return { box: null };
      return { box: { x: rect.x, y: rect.y, width: rect.width, height: rect.height } };
    },

    // Validates a selector string without running it.
    check(selector) {
      const parsed = parse(selector);
      if (parsed.kind === 'text') return parsed.text.length > 0 ? '' : 'text= needs a text';
      for (const alternative of parsed.alternatives) {
        try {
          document.createDocumentFragment().querySelector(alternative.css);
        } catch (error) {
          return error.message;
        }
      }
      return '';
    },
  };
  Object.freeze(engine);
  Object.defineProperty(globalThis, '__pagedriver', { value: engine, configurable: false });
  return true;
})()
