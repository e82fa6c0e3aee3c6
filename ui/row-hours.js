/* A row's own work hours and weekend, edited from the row's tools: a teammate who works 11 to 8,
   or Sunday to Thursday, gets statuses and planning lines of their own. The editor sits in the
   row's details; every change is saved at once, like the settings panel's. Classic page script
   loaded after app.js and workdays.js; it reaches the board only through `S`, `save`, `update`
   and `fmtTime`. */
(function () {
  "use strict";

  const list = $("list");
  if (!list) return;
  const DAY_LETTERS = ["S", "M", "T", "W", "T", "F", "S"];
  const DAY_NAMES = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

  const cityOf = (row) => (S && row ? S.cities.find((c) => c.id === row.dataset.id) : null);

  function hourOption(hour, selected) {
    const t = fmtTime(hour, 0);
    const text = t.t + (t.ap ? " " + t.ap : "");
    return '<option value="' + hour + '"' + (hour === selected ? " selected" : "") + ">" + text + "</option>";
  }

  function hourList(cls, label, [from, to], selected) {
    let options = "";
    for (let h = from; h <= to; h++) options += hourOption(h, selected);
    return '<select class="' + cls + '" aria-label="' + label + '">' + options + "</select>";
  }

  function editorMarkup(city) {
    const hours = hoursOf(city, S);
    const name = esc(city.label || city.name);
    const days = DAY_LETTERS.map((letter, d) => {
      const on = hours.weekend.includes(d);
      return (
        '<button type="button" class="oh-day' + (on ? " on" : "") + '" data-day="' + d + '" aria-pressed="' + on +
        '" title="' + DAY_NAMES[d] + '" aria-label="' + DAY_NAMES[d] + '">' + letter + "</button>"
      );
    }).join("");
    return (
      '<div class="oh-line">' +
      hourList("oh-start", "Work hours start for " + name, START_HOURS, hours.start) + " \u2013 " +
      hourList("oh-end", "Work hours end for " + name, END_HOURS, hours.end) + "</div>" +
      '<div class="oh-line"><span class="oh-lbl">Weekend</span>' +
      '<span class="oh-days" role="group" aria-label="Weekend days for ' + name + '">' + days + "</span></div>" +
      '<div class="oh-line oh-foot">' +
      (hours.own ? '<button type="button" class="link oh-reset">Use the card\u2019s</button>' : "") +
      '<button type="button" class="link oh-done">Done</button></div>'
    );
  }

  function draw(row, box) {
    const city = cityOf(row);
    if (!city) return box.remove();
    box.innerHTML = editorMarkup(city);
    box.dataset.hour12 = String(S.hour12);
  }

  function open(row) {
    let box = row.querySelector(".own-hours");
    if (box) {
      box.remove();
      return;
    }
    setExpanded(row, true);
    box = document.createElement("div");
    box.className = "own-hours";
    box.setAttribute("role", "group");
    box.setAttribute("aria-label", "Own work hours");
    // Two quick clicks on a day are two toggles, not the row's double-click that renames it.
    box.addEventListener("dblclick", (e) => e.stopPropagation());
    row.querySelector(".pw").after(box);
    draw(row, box);
    box.querySelector(".oh-start").focus();
  }

  // One change: the row's status, planning lines and the Everyone line follow at once.
  function change(row, box, edit) {
    const city = cityOf(row);
    if (!city) return;
    edit(city);
    save();
    draw(row, box);
    update();
  }

  list.addEventListener("click", (e) => {
    const target = e.target instanceof Element ? e.target : null;
    if (!target) return;
    const tool = target.closest('button[data-act="hours"]');
    if (tool) {
      open(tool.closest(".row"));
      return;
    }
    const box = target.closest(".own-hours");
    if (!box) return;
    const row = box.closest(".row");
    const day = target.closest(".oh-day");
    if (day) {
      change(row, box, (city) => {
        const d = Number(day.dataset.day);
        const days = hoursOf(city, S).weekend;
        city.weekend = days.includes(d) ? days.filter((x) => x !== d) : days.concat(d).sort((a, b) => a - b);
      });
      box.querySelector('.oh-day[data-day="' + day.dataset.day + '"]').focus();
    } else if (target.closest(".oh-reset")) {
      change(row, box, (city) => {
        delete city.workStart;
        delete city.workEnd;
        delete city.weekend;
      });
      box.querySelector(".oh-done").focus();
    } else if (target.closest(".oh-done")) {
      box.remove();
      const tool = row.querySelector('button[data-act="hours"]');
      if (tool) tool.focus();
    }
  });

  list.addEventListener("change", (e) => {
    const select = e.target instanceof Element ? e.target.closest(".oh-start, .oh-end") : null;
    if (!select) return;
    const box = select.closest(".own-hours");
    const hour = Number(select.value);
    const key = select.classList.contains("oh-start") ? "workStart" : "workEnd";
    change(box.closest(".row"), box, (city) => {
      city[key] = hour;
    });
    box.querySelector("." + select.className).focus();
  });

  // An open editor follows the clock format.
  boardHooks.after.push(() => {
    list.querySelectorAll(".own-hours").forEach((box) => {
      if (box.dataset.hour12 !== String(S.hour12)) draw(box.closest(".row"), box);
    });
  });

  // Escape closes the editor alone, not an open panel.
  list.addEventListener("keydown", (e) => {
    const box = e.target instanceof Element ? e.target.closest(".own-hours") : null;
    if (!box || e.key !== "Escape") return;
    e.preventDefault();
    e.stopPropagation();
    const row = box.closest(".row");
    box.remove();
    const tool = row.querySelector('button[data-act="hours"]');
    if (tool) tool.focus();
  });
})();
