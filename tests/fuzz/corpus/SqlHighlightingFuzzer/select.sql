SELECT a.id, COUNT(*) AS n FROM items a LEFT JOIN tags t ON t.item = a.id WHERE a.name LIKE 'x%' -- note
GROUP BY a.id HAVING n > 2 ORDER BY n DESC LIMIT 10;